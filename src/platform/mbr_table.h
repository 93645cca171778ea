// The MBR partition table of sector 0 and the chain of extended boot records
// its extended partitions hold.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct mbr_partition {
    uint32_t number = 0; // slot 1-4; logical partitions from 5 on, across every extended partition
    uint8_t type = 0;
    bool active = false;
    uint64_t first_sector = 0; // logical sectors of the disk, from its start
    uint64_t sectors = 0;
};

struct mbr_table {
    uint32_t disk_signature = 0;
    // Primary and logical partitions in order; the extended partitions that
    // hold the logical ones are not listed.
    std::vector<mbr_partition> partitions;
    // A slot of type 0xEE: the table only guards a GPT.
    bool protective = false;
};

// True when the 512 bytes look like a FAT, NTFS or exFAT boot sector.
bool is_file_system_boot_sector(const uint8_t* sector);

// The table of sector 0; none when sector 0 cannot be read, lacks 55 AA, has
// a status byte other than 0 or 0x80, or is a file system's boot sector. A
// chain of extended boot records ends at a loop, at a record that cannot be
// read, or after 128 records; empty slots and slots of no sectors are left out.
std::optional<mbr_table> read_mbr(byte_source& disk);

} // namespace platform
