// Where `image` may write the copy of a disk and its map.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// Why `file` must not be written while imaging the disk whose image file or
// block device is `backing`: it is that image, or lies on that device or
// one of its partitions. Empty when it may be written.
QString on_imaged_disk(const QString& file, const std::string& backing);

// Bytes free for an ordinary user on the file system `file` is (or would be)
// on; nothing when it cannot be told.
std::optional<uint64_t> free_bytes_at(const QString& file);
