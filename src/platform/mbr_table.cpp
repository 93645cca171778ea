#include "platform/mbr_table.h"

#include "platform/bytes/little_endian.h"

#include <cstring>
#include <set>

namespace platform {

namespace {

constexpr size_t table_offset = 446;
constexpr size_t slot_bytes = 16;
constexpr unsigned max_logical_partitions = 128;

bool has_boot_signature(const uint8_t* sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }

bool is_extended_type(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

const uint8_t* slot(const uint8_t* sector, int k) { return sector + table_offset + slot_bytes * size_t(k); }

// A table sector at `lba`: its first 512 bytes, whatever the sector size.
bool read_table_sector(byte_source& disk, uint64_t lba, uint8_t* sector)
{
    const uint64_t size = disk.sector_size();
    const uint64_t offset = lba * size;
    return offset / size == lba && disk.read(offset, sector, 512) && has_boot_signature(sector);
}

// The logical partitions of the extended partition at `extended_start`.
void read_logical_chain(byte_source& disk, uint64_t extended_start, uint32_t& next_number,
                        std::vector<mbr_partition>& found)
{
    if (extended_start == 0)
        return; // sector 0 is the MBR itself
    std::set<uint64_t> visited;
    uint64_t ebr = extended_start;
    uint8_t sector[512];
    for (unsigned count = 0; count < max_logical_partitions; ++count) {
        if (!visited.insert(ebr).second || !read_table_sector(disk, ebr, sector))
            return;
        const uint8_t* logical = slot(sector, 0);
        const uint8_t* next = slot(sector, 1);
        if (logical[4] != 0 && le32(logical + 12) != 0)
            found.push_back({next_number, logical[4], logical[0] == 0x80, ebr + le32(logical + 8), le32(logical + 12)});
        ++next_number;
        if (!is_extended_type(next[4]) || le32(next + 8) == 0)
            return;
        ebr = extended_start + le32(next + 8);
    }
}

} // namespace

bool is_file_system_boot_sector(const uint8_t* sector)
{
    if (!has_boot_signature(sector))
        return false;
    const bool jump = (sector[0] == 0xEB && sector[2] == 0x90) || sector[0] == 0xE9;
    if (!jump)
        return false;
    if (std::memcmp(sector + 3, "NTFS    ", 8) == 0 || std::memcmp(sector + 3, "EXFAT   ", 8) == 0)
        return true;
    const uint16_t bytes_per_sector = le16(sector + 11);
    const uint8_t sectors_per_cluster = sector[13];
    const uint16_t reserved = le16(sector + 14);
    const uint8_t fats = sector[16];
    const uint8_t media = sector[21];
    const bool sector_size_ok = bytes_per_sector >= 512 && bytes_per_sector <= 4096 &&
                                (bytes_per_sector & (bytes_per_sector - 1)) == 0;
    const bool cluster_ok = sectors_per_cluster != 0 &&
                            (sectors_per_cluster & (sectors_per_cluster - 1)) == 0;
    return sector_size_ok && cluster_ok && reserved >= 1 && (fats == 1 || fats == 2) &&
           (media == 0xF0 || media >= 0xF8);
}

std::optional<mbr_table> read_mbr(byte_source& disk)
{
    uint8_t sector[512];
    if (!read_table_sector(disk, 0, sector) || is_file_system_boot_sector(sector))
        return std::nullopt;
    for (int k = 0; k < 4; ++k)
        if (slot(sector, k)[0] != 0x00 && slot(sector, k)[0] != 0x80)
            return std::nullopt;
    mbr_table table;
    table.disk_signature = le32(sector + 440);
    uint32_t next_logical = 5;
    for (int k = 0; k < 4; ++k) {
        const uint8_t* e = slot(sector, k);
        if (e[4] == 0)
            continue;
        table.protective |= e[4] == 0xEE;
        if (is_extended_type(e[4]))
            read_logical_chain(disk, le32(e + 8), next_logical, table.partitions);
        else if (le32(e + 12) != 0)
            table.partitions.push_back({uint32_t(k + 1), e[4], e[0] == 0x80, le32(e + 8), le32(e + 12)});
    }
    return table;
}

} // namespace platform
