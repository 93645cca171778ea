// A partition found by the search: what the repair writes into a table slot.
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

struct partition_item_s {
    QString file_system;       // "NTFS", "FAT32", "exFAT", or a Linux one the probe names ("ext4", "swap", ...)
    int32_t type = 0;          // partition type number: 7 NTFS and exFAT, 12 FAT32, 0x83 Linux, 0x82 swap, 0x8E LVM
    uint64_t start_sector = 0; // of the boot sector, in the disk's logical sectors from its start
    uint64_t end_sector = 0;   // last sector, inclusive
    // What a surviving GPT says of the partition at this start; empty and 0
    // where none does.
    QString type_guid{};
    QString partition_guid{};
    QString name{};
    uint64_t attributes = 0;
    uint32_t sector_size = 512; // bytes of the disk's logical sectors, which its sectors count
};
Q_DECLARE_METATYPE(partition_item_s)

inline bool operator==(const partition_item_s& a, const partition_item_s& b)
{
    return a.file_system == b.file_system && a.type == b.type && a.start_sector == b.start_sector &&
           a.end_sector == b.end_sector && a.sector_size == b.sector_size && a.type_guid == b.type_guid && a.partition_guid == b.partition_guid &&
           a.name == b.name && a.attributes == b.attributes;
}
