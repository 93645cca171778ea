// The partition table a sector 0 holds now, and what of it a new table
// would drop.
#pragma once

#include "partition/partition_item.h"

#include <QList>

#include <cstdint>

// A used slot of an MBR partition table.
struct mbr_entry {
    int number = 0; // 1-4, the slot's partition number
    uint8_t type = 0;
    uint32_t start = 0; // first sector
    uint32_t sectors = 0;

    // A GPT's protective entry: the disk's partitions are in the GPT behind it.
    bool protective() const { return type == 0xEE; }
    bool operator==(const mbr_entry&) const = default;
};

// The used slots (a type and a sector count) of the table in the 512 bytes
// of `sector`; none when the sector holds no table: no 55 AA, a status byte
// other than 00 or 80, or a file system's boot sector.
QList<mbr_entry> mbr_entries(const uint8_t* sector);

// The entries of the table in `old_sector` that a table of `kept` drops:
// each one at whose first sector no kept partition starts, and a GPT's
// protective entry always, since the new table replaces the GPT.
QList<mbr_entry> dropped_entries(const uint8_t* old_sector, const QList<partition_item_s>& kept);
