// Sector 0 as the repair writes it: boot code, the old disk signature, and a
// partition table rebuilt from the found partitions.
#pragma once

#include "partition/partition_item.h"
#include "platform/device.h"

#include <QList>

#include <array>
#include <cstddef>
#include <cstdint>

// Where the partition table lies in sector 0: four slots of 16 bytes.
constexpr size_t mbr_table_offset = 446;
constexpr size_t mbr_slot_bytes = 16;
constexpr int mbr_slot_count = 4;

// Cylinder, head and sector of `sector` as a table slot stores them: head,
// sector with cylinder bits 8-9, cylinder bits 0-7. Beyond cylinder 1023 (or
// on a geometry without heads or sectors) it is the standard maximum FE FF FF.
std::array<uint8_t, 3> chs_address(uint64_t sector, const platform::disk_geometry& geometry);

// True when the partition's first sector and sector count fit a slot's 32-bit fields.
bool fits_partition_table(const partition_item_s& partition);

// Why a found partition gets no slot.
enum class left_out_reason {
    at_sector_0,     // a file system without a partition table: the table would overwrite its boot sector
    beyond_32_bits,  // its first sector or sector count does not fit a slot
    more_than_four,  // four partitions before it took the slots
};

// The words the CLI prints for a reason.
const char* left_out_text(left_out_reason reason);

struct left_out_partition {
    qsizetype index = 0;  // in the found list
    left_out_reason reason = left_out_reason::more_than_four;
};

struct table_choice {
    QList<partition_item_s> kept;  // slot k holds kept[k]
    QList<left_out_partition> left_out;
};

// Which found partitions the table holds, in found order: the first four that
// fit a slot and do not start at sector 0; every other one is left out with
// the first reason that applies, in the order of left_out_reason.
table_choice choose_table(const QList<partition_item_s>& found);

// choose_table(found).kept.
QList<partition_item_s> table_partitions(const QList<partition_item_s>& found);

// Rewrites the sector 0 read from the disk in place: the boot code over bytes
// 0-439, bytes 440-445 kept, slots 0-3 from table_partitions(found) (slot 0
// active, the others inactive, unused slots zero) and 55 AA at 510.
void build_mbr_sector(uint8_t* sector, const QList<partition_item_s>& found,
                      const platform::disk_geometry& geometry);
