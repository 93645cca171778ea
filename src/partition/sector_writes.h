// The sectors of a disk's partition tables, the only ones the repair and the
// restore of a backup ever write, and never without saving what they held.
#pragma once

#include "disk/drive_list.h"
#include "partition/current_table.h"
#include "partition/table_sectors.h"
#include "platform/device.h"
#include "platform/sector_run.h"

#include <QString>

#include <optional>
#include <vector>

// A container image (EnCase, VHD, ...) is only ever read: nothing of it is written.
bool is_read_only_image(const drive_item_s& drive);

struct disk_tables {
    disk_shape shape; // as the disk itself tells: its size and logical sectors
    current_table current;
};

// The drive's shape and the tables it holds now; none when it cannot be
// opened or its sector 0 read (device::last_open_error() tells why an open
// failed).
std::optional<disk_tables> read_disk_tables(const drive_item_s& drive);

struct sectors_write {
    bool written = false; // every run reached the disk whole
    QString backup_path;  // where the old content was saved; empty when it was not
    platform::table_reread reread; // what the system made of the new table, once written
    std::vector<platform::sector_run> runs; // what was written
    uint32_t sector_size = 512;
};

// Saves what the drive holds at every run into one backup file, then writes
// the runs and has the system read the partition table again. Nothing is
// written on a read-only image, nor when a run lies beyond the drive or its
// old content cannot be read or saved.
sectors_write replace_sectors(const drive_item_s& drive, const std::vector<platform::sector_run>& runs);
