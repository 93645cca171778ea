/*
 * Lists a disk's partitions in bytes. Sector 0 is read first: a file-system boot sector stands for
 * one partition over the whole disk. Otherwise the MBR decides. A protective MBR sends the reader
 * to the GPT, primary copy first. Every entry passes through table_reader::add, which converts
 * sectors to bytes and drops those that cannot be placed on the disk.
 */
#include "platform/partition_table.h"

#include "platform/gpt_table.h"
#include "platform/mbr_table.h"

namespace platform::detail {

namespace {

struct table_reader {
    uint64_t disk_bytes;
    uint32_t sector_size;
    std::vector<partition_entry> found;

    void add(uint32_t number, uint64_t first_sector, uint64_t sectors)
    {
        // Empty entries and entries at sector 0 are skipped.
        if (sectors == 0 || first_sector == 0)
            return;
        const uint64_t start = first_sector * sector_size;
        const uint64_t length = sectors * sector_size;
        // The divisions catch multiplication overflow. Example: 512-byte sectors on a 2048-sector
        // disk, first 2000, count 100: the length 51200 exceeds the 24576 bytes left, so the entry
        // is dropped.
        if (start / sector_size != first_sector || length / sector_size != sectors || start >= disk_bytes ||
            length > disk_bytes - start)
            return;
        found.push_back({number, start, length});
    }
};

} // namespace

std::vector<partition_entry> read_partition_table(byte_source& disk)
{
    const uint64_t disk_bytes = disk.size();
    uint8_t sector0[512];
    if (disk_bytes < 512 || !disk.read(0, sector0, sizeof sector0))
        return {};
    // One partition, number 1, from offset 0 over every byte.
    if (is_file_system_boot_sector(sector0))
        return {{1, 0, disk_bytes}};
    const std::optional<mbr_table> mbr = read_mbr(disk);
    if (!mbr)
        return {};
    table_reader reader{disk_bytes, disk.sector_size(), {}};
    if (!mbr->protective) {
        for (const mbr_partition& p : mbr->partitions)
            reader.add(p.number, p.first_sector, p.sectors);
        return reader.found;
    }
    // The backup is read only when the primary gives no table.
    std::optional<gpt_table> gpt = read_gpt(disk, gpt_copy::primary);
    if (!gpt)
        gpt = read_gpt(disk, gpt_copy::backup);
    if (gpt)
        for (const gpt_partition& p : gpt->partitions)
            if (p.last_sector >= p.first_sector)
                reader.add(p.number, p.first_sector, p.last_sector - p.first_sector + 1);
    return reader.found;
}

} // namespace platform::detail
