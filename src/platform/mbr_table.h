// The MBR partition table of sector 0 and the chain of extended boot records
// its extended partitions hold.
#pragma once

#include "platform/bytes/byte_source.h"
#include "platform/device.h"
#include "platform/sector_run.h"

#include <array>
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
    // The sector whose table names it: 0 for a primary partition, its
    // extended boot record for a logical one.
    uint64_t table_sector = 0;
};

// The type of the one slot that guards a GPT.
constexpr uint8_t mbr_protective_type = 0xEE;

struct mbr_table {
    uint32_t disk_signature = 0;
    // Primary and logical partitions in order; the extended partitions that
    // hold the logical ones are not listed.
    std::vector<mbr_partition> partitions;
    // The extended partitions whose chain gave no logical partition: lost
    // records, or an empty container.
    std::vector<mbr_partition> empty_extended;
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

// Cylinder, head and sector of `sector` as a table slot stores them: head,
// sector with cylinder bits 8-9, cylinder bits 0-7. Beyond cylinder 1023 (or
// on a geometry without heads or sectors) it is the standard maximum FE FF FF.
std::array<uint8_t, 3> chs_address(uint64_t sector, const disk_geometry& geometry);

// Writes the four slots and the 55 AA of `sector_0`, leaving its boot code
// and disk signature alone: partitions numbered 1-4 go into their slots; the
// ones numbered from 5 on are logical, in order, each named by the extended
// boot record at its table_sector. One extended partition (type 0x0F) in the
// first free slot holds them, from the first record to the last one's end.
// Returns the extended boot records, a sector each. Every start and count
// must fit 32 bits and every record lie before its partition.
std::vector<sector_run> encode_mbr(const mbr_table& table, const disk_geometry& geometry,
                                   uint32_t sector_size, uint8_t* sector_0);

} // namespace platform
