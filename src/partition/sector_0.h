// Sector 0 of a disk: the one sector the repair and the restore of a saved
// copy ever write, and never without saving what it held first.
#pragma once

#include "disk/drive_list.h"
#include "platform/device.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

using sector_0_bytes = std::array<uint8_t, 512>;

// A table counts 512-byte sectors: on a disk of other logical sectors it
// would name the wrong places, so sector 0 is written on no such disk.
bool has_512_byte_sectors(const drive_item_s& drive);

// Sector 0 of the drive as it is now; none when it cannot be opened or read
// (device::last_open_error() tells why an open failed).
std::optional<sector_0_bytes> read_sector_0(const drive_item_s& drive);

struct sector_0_write {
    bool written = false; // all 512 bytes reached the disk
    QString backup_path;  // where the old sector 0 was saved; empty when it was not
    platform::table_reread reread; // what the system made of the new table, once written
};

// A container image (EnCase, VHD, ...) is only ever read: no sector 0 of it
// is written.
bool is_read_only_image(const drive_item_s& drive);

// Reads sector 0 of the drive, saves it to the backup folder, lets `rewrite`
// turn it into the new sector in place and writes that, then has the system
// read the table again. Nothing is written on a disk without 512-byte
// sectors or a read-only image, nor when the old sector cannot be read or
// saved.
sector_0_write replace_sector_0(const drive_item_s& drive,
                                const std::function<void(uint8_t* sector)>& rewrite);
