// Where a copy of a disk and its map may be written.
#pragma once

#include "disk/imaging_refusal.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Whether the block device whose sysfs folder is `node` is the disk whose
// sysfs folder is `disk`, one of its partitions, or built on them (device
// mapper, RAID: its slaves, followed down).
bool block_device_on(const std::filesystem::path& node, const std::filesystem::path& disk);

// Why `file` must not be written while imaging the disk whose image file or
// block device is `backing`: it is that image, or lies on that device or
// one of its partitions. None when it may be written.
std::optional<imaging_refusal> on_imaged_disk(const QString& file, const std::string& backing);

// Bytes free for an ordinary user on the file system `file` is (or would be)
// on; nothing when it cannot be told.
std::optional<uint64_t> free_bytes_at(const QString& file);

struct room_shortage {
    uint64_t room = 0;   // free where the image goes
    uint64_t needed = 0; // the most the image may still take
};
// When the image `output` of a disk of `size` bytes may not fit where it
// goes: a `fresh` image needs all of it, one going on the bytes it does not
// hold yet.
std::optional<room_shortage> short_of_room(const QString& output, uint64_t size, bool fresh);
