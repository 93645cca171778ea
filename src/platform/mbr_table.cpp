/*
 * Reads and writes MBR partition tables on byte sources. read_mbr takes the four primary slots of
 * sector 0 and follows each extended partition's chain of table records to its logical partitions,
 * numbering them from 5. encode_mbr does the reverse: it fills sector 0 and returns one table
 * record per logical partition for the caller to write. Both work on the first 512 bytes of a
 * table sector whatever the disk's sector size. is_file_system_boot_sector keeps a whole-disk file
 * system's boot sector from being read as a table.
 */
#include "platform/mbr_table.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace platform {

namespace {

// The four 16-byte slots start at 446 and end at 510, where the signature begins.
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
    // The quotient check rejects an LBA whose byte offset overflows 64 bits; a sector without the
    // signature counts as unreadable.
    return offset / size == lba && disk.read(offset, sector, 512) && has_boot_signature(sector);
}

// The logical partitions of the extended partition at `extended_start`.
void read_logical_chain(byte_source& disk, uint64_t extended_start, uint32_t& next_number,
                        std::vector<mbr_partition>& found)
{
    if (extended_start == 0)
        return; // sector 0 is the MBR itself
    // visited stops a chain whose link points back to a record already read; the count cap ends a
    // chain that never repeats.
    std::set<uint64_t> visited;
    uint64_t ebr = extended_start;
    uint8_t sector[512];
    for (unsigned count = 0; count < max_logical_partitions; ++count) {
        if (!visited.insert(ebr).second || !read_table_sector(disk, ebr, sector))
            return;
        const uint8_t* logical = slot(sector, 0);
        const uint8_t* next = slot(sector, 1);
        // Slot 0's start is relative to this record: a record at 2048 with a start of 63 places
        // the partition at 2111.
        if (logical[4] != 0 && le32(logical + 12) != 0)
            found.push_back(
                {next_number, logical[4], logical[0] == 0x80, ebr + le32(logical + 8), le32(logical + 12), ebr});
        // The number advances even for an empty slot, so numbers follow record positions.
        ++next_number;
        if (!is_extended_type(next[4]) || le32(next + 8) == 0)
            return;
        // Links are relative to the extended partition: with it at 2048 and a link of 100000, the
        // next record is at 102048.
        ebr = extended_start + le32(next + 8);
    }
}

constexpr uint32_t last_chs_cylinder = 1023;
constexpr uint8_t extended_lba = 0x0F;
constexpr uint8_t extended_link = 0x05;

void put_slot(uint8_t* sector, int k, uint8_t status, uint8_t type, uint64_t first, uint64_t relative_first,
              uint64_t count, const disk_geometry& geometry)
{
    uint8_t* e = sector + table_offset + slot_bytes * size_t(k);
    const std::array<uint8_t, 3> chs_first = chs_address(first, geometry);
    const std::array<uint8_t, 3> chs_last = chs_address(first + count - 1, geometry);
    e[0] = status;
    std::copy(chs_first.begin(), chs_first.end(), e + 1);
    e[4] = type;
    std::copy(chs_last.begin(), chs_last.end(), e + 5);
    // Values beyond 32 bits are cut to their low 32 bits by the casts.
    put_le32(e + 8, uint32_t(relative_first));
    put_le32(e + 12, uint32_t(count));
}

} // namespace

std::array<uint8_t, 3> chs_address(uint64_t sector, const disk_geometry& geometry)
{
    const uint32_t heads = geometry.tracks_per_cylinder;
    const uint32_t per_track = geometry.sectors_per_track;
    const std::array<uint8_t, 3> beyond_chs = {0xFE, 0xFF, 0xFF};
    // A zero geometry or a sector beyond 32 bits gives the beyond marker.
    if (heads == 0 || per_track == 0 || sector > UINT32_MAX)
        return beyond_chs;
    const uint32_t l = uint32_t(sector);
    const uint32_t track = l / per_track;
    const uint32_t in_track = l % per_track;
    const uint32_t head = track % heads;
    const uint32_t cylinder = track / heads;
    if (cylinder > last_chs_cylinder)
        return beyond_chs;
    // With 255 heads and 63 sectors per track, sector 2048 is track 32, in_track 32, head 32,
    // cylinder 0, giving {32, 33, 0}; sectors count from 1, and cylinder bits 8 and 9 fill the top
    // two bits of the second byte.
    return {uint8_t(head), uint8_t((in_track + 1) | ((cylinder >> 2) & 0xC0)), uint8_t(cylinder)};
}

std::vector<sector_run> encode_mbr(const mbr_table& table, const disk_geometry& geometry, uint32_t sector_size,
                                   uint8_t* sector_0)
{
    // Only the slots and signature of sector_0 are written; the bytes before 446 stay as given.
    std::memset(sector_0 + table_offset, 0, 4 * slot_bytes);
    sector_0[510] = 0x55;
    sector_0[511] = 0xAA;
    std::vector<const mbr_partition*> logical;
    bool used[4] = {};
    for (const mbr_partition& p : table.partitions) {
        // Numbers 1 to 4 are slot positions; number 0 is skipped.
        if (p.number >= 1 && p.number <= 4) {
            put_slot(sector_0, int(p.number - 1), p.active ? 0x80 : 0x00, p.type, p.first_sector, p.first_sector,
                     p.sectors, geometry);
            used[p.number - 1] = true;
        } else if (p.number > 4) {
            logical.push_back(&p);
        }
    }
    std::vector<sector_run> records;
    if (logical.empty())
        return records;
    // The extended entry takes the first slot no primary uses; with all four used, none is
    // written.
    const int free_slot = int(std::find(std::begin(used), std::end(used), false) - std::begin(used));
    // The extended partition starts at the first logical's record and runs to the end of the last
    // logical.
    const uint64_t extended_start = logical.front()->table_sector;
    const auto end_of = [](const mbr_partition* p) { return p->first_sector + p->sectors; };
    if (free_slot < 4)
        put_slot(sector_0, free_slot, 0x00, extended_lba, extended_start, extended_start,
                 end_of(logical.back()) - extended_start, geometry);
    for (size_t i = 0; i < logical.size(); ++i) {
        const mbr_partition& p = *logical[i];
        // Each record is a whole zeroed sector of sector_size bytes, its table in the first 512.
        sector_run record{p.table_sector, std::vector<uint8_t>(sector_size, 0)};
        uint8_t* ebr = record.bytes.data();
        ebr[510] = 0x55;
        ebr[511] = 0xAA;
        // Slot 0's start is relative to its own record.
        put_slot(ebr, 0, p.active ? 0x80 : 0x00, p.type, p.first_sector, p.first_sector - p.table_sector,
                 p.sectors, geometry);
        // The link names the next record and what it describes, relative to
        // the extended partition's start.
        if (i + 1 < logical.size()) {
            const mbr_partition& next = *logical[i + 1];
            put_slot(ebr, 1, 0x00, extended_link, next.table_sector, next.table_sector - extended_start,
                     end_of(&next) - next.table_sector, geometry);
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool is_file_system_boot_sector(const uint8_t* sector)
{
    if (!has_boot_signature(sector))
        return false;
    // The sector must open with a short jump followed by 0x90, or with a near jump.
    const bool jump = (sector[0] == 0xEB && sector[2] == 0x90) || sector[0] == 0xE9;
    if (!jump)
        return false;
    if (std::memcmp(sector + 3, "NTFS    ", 8) == 0 || std::memcmp(sector + 3, "EXFAT   ", 8) == 0)
        return true;
    // Otherwise its FAT parameter block must be plausible: 512 bytes per sector passes since 512 &
    // 511 is 0, while 1000 fails.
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
    // The boot sector of a file system over the whole disk also ends with the signature, so it
    // must not be taken as a table.
    if (!read_table_sector(disk, 0, sector) || is_file_system_boot_sector(sector))
        return std::nullopt;
    for (int k = 0; k < 4; ++k)
        if (slot(sector, k)[0] != 0x00 && slot(sector, k)[0] != 0x80)
            return std::nullopt;
    mbr_table table;
    table.disk_signature = le32(sector + 440);
    // Logical numbers begin at 5 and go on across all extended partitions.
    uint32_t next_logical = 5;
    for (int k = 0; k < 4; ++k) {
        const uint8_t* e = slot(sector, k);
        if (e[4] == 0)
            continue;
        table.protective |= e[4] == mbr_protective_type;
        if (is_extended_type(e[4])) {
            const size_t before = table.partitions.size();
            read_logical_chain(disk, le32(e + 8), next_logical, table.partitions);
            // An extended entry whose chain yields no logical partition is kept in empty_extended
            // rather than dropped.
            if (table.partitions.size() == before)
                table.empty_extended.push_back({uint32_t(k + 1), e[4], e[0] == 0x80, le32(e + 8), le32(e + 12)});
        } else if (le32(e + 12) != 0)
            table.partitions.push_back({uint32_t(k + 1), e[4], e[0] == 0x80, le32(e + 8), le32(e + 12)});
    }
    return table;
}

} // namespace platform
