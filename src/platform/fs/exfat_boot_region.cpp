/*
 * Finds an exFAT volume's geometry from its boot region: twelve sectors, the last repeating a
 * checksum of the first eleven. The main region at offset 0 is tried with the sector size its boot
 * sector states. Failing that, each sector size from 512 to 4096 is tried for the backup, twelve
 * sectors in. parse_boot_sector then checks the fields against each other and turns the sector
 * numbers into byte offsets.
 */
#include "platform/fs/exfat_boot_region.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace exfat {

namespace {

constexpr uint32_t region_sectors = 12;

// The boot sector's own fields, checked against each other; sector_bytes is
// what the region was read with.
std::optional<geometry> parse_boot_sector(const uint8_t* bs, uint32_t sector_bytes)
{
    using platform::le32;
    using platform::le64;
    const uint32_t sector_shift = bs[0x6C];
    const uint32_t cluster_shift = bs[0x6D];
    const uint32_t fats = bs[0x6E];
    // The sector shift must match the size the region was read with, and a shift sum of at most 25
    // caps clusters at 32 MiB.
    if (std::memcmp(bs + 3, "EXFAT   ", 8) != 0 || bs[510] != 0x55 || bs[511] != 0xAA ||
        (uint32_t(1) << sector_shift) != sector_bytes || sector_shift + cluster_shift > 25 ||
        (fats != 1 && fats != 2))
        return std::nullopt;
    // Bytes 11 to 63 must all be zero in an exFAT boot sector.
    if (std::any_of(bs + 11, bs + 64, [](uint8_t b) { return b != 0; }))
        return std::nullopt;
    geometry g;
    g.sector_bytes = sector_bytes;
    g.cluster_bytes = sector_bytes << cluster_shift;
    const uint64_t volume_sectors = le64(bs + 0x48);
    const uint64_t fat_sector = le32(bs + 0x50);
    const uint64_t fat_sectors = le32(bs + 0x54);
    const uint64_t heap_sector = le32(bs + 0x58);
    g.cluster_count = le32(bs + 0x5C);
    g.root_cluster = le32(bs + 0x60);
    g.percent_in_use = bs[0x70];
    // The second FAT serves when the volume flags name it active.
    const bool second_fat = fats == 2 && (bs[0x6A] & 1);
    const uint64_t heap_sectors = uint64_t(g.cluster_count) << cluster_shift;
    // Each FAT entry takes 4 bytes and entries 0 and 1 are reserved, so the FAT must hold
    // cluster_count + 2 entries: one 512-byte FAT sector holds 128 entries, enough for 126
    // clusters.
    if (fat_sector < 24 || fat_sectors == 0 || (fat_sectors << sector_shift) / 4 < uint64_t(g.cluster_count) + 2 ||
        heap_sector < fat_sector + fat_sectors * fats || g.cluster_count == 0 ||
        g.cluster_count > 0xFFFFFFF5 || heap_sector + heap_sectors > volume_sectors ||
        !g.valid_cluster(g.root_cluster))
        return std::nullopt;
    // With the second FAT active, the active FAT starts one FAT length further on.
    g.fat_offset = (fat_sector + (second_fat ? fat_sectors : 0)) << sector_shift;
    g.heap_offset = heap_sector << sector_shift;
    return g;
}

// The region of sectors_bytes-byte sectors at `first`, when its checksum holds.
std::optional<geometry> read_region(platform::byte_source& volume, uint64_t first, uint32_t sector_bytes)
{
    std::vector<uint8_t> region(size_t(region_sectors) * sector_bytes);
    if (!volume.read(first, region.data(), region.size()))
        return std::nullopt;
    const uint32_t sum = boot_checksum(region.data(), sector_bytes);
    // Sector 11 is the checksum sector, whose every 4-byte word must hold the sum.
    const uint8_t* repeated = &region[size_t(11) * sector_bytes];
    for (uint32_t i = 0; i < sector_bytes; i += 4)
        if (platform::le32(repeated + i) != sum)
            return std::nullopt;
    return parse_boot_sector(region.data(), sector_bytes);
}

} // namespace

uint32_t boot_checksum(const uint8_t* region, uint32_t sector_bytes)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 11 * sector_bytes; ++i) {
        if (i == 106 || i == 107 || i == 112)
            continue;
        // Rotates the sum right by one bit, then adds the byte.
        sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + region[i];
    }
    return sum;
}

std::optional<geometry> read_boot_region(platform::byte_source& volume)
{
    uint8_t first[512];
    // Byte 0x6C holds the sector shift; only 9 to 12, that is 512 to 4096 bytes, is tried for the
    // main region.
    if (volume.read(0, first, sizeof first) && first[0x6C] >= 9 && first[0x6C] <= 12)
        if (auto main = read_region(volume, 0, uint32_t(1) << first[0x6C]))
            return main;
    // The main region's sector size cannot be trusted: each one the format
    // allows places the backup elsewhere.
    for (uint32_t shift = 9; shift <= 12; ++shift) {
        const uint32_t sector_bytes = uint32_t(1) << shift;
        // The backup starts 12 sectors in: at byte 6144 with 512-byte sectors, or 49152 with
        // 4096-byte ones.
        if (auto backup = read_region(volume, uint64_t(region_sectors) * sector_bytes, sector_bytes)) {
            backup->from_backup = true;
            return backup;
        }
    }
    return std::nullopt;
}

} // namespace exfat
