/*
 * Reads the BPB fields of a 512-byte boot sector at fixed little-endian offsets, rejects geometry
 * that cannot describe a volume, and derives where the root directory and cluster 2 begin, how
 * many clusters fit, and from that count the FAT width; the 16-bit total and FAT-size fields give
 * way to their 32-bit counterparts when zero.
 */
#include "platform/fs/fat_boot_record.h"

#include "platform/bytes/little_endian.h"

namespace platform {

namespace {

// Zero is rejected, so a sectors_per_cluster byte of 0 fails the check below.
bool is_power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

} // namespace

std::optional<fat_boot_record> parse_fat_boot_record(const uint8_t* s)
{
    fat_boot_record b;
    b.bytes_per_sector = le16(s + 11);
    b.sectors_per_cluster = s[13];
    b.reserved_sectors = le16(s + 14);
    b.fat_count = s[16];
    b.root_entries = le16(s + 17);
    b.total_sectors = le16(s + 19) ? le16(s + 19) : le32(s + 32);
    b.fat_sectors = le16(s + 22) ? le16(s + 22) : le32(s + 36);
    b.root_cluster = le32(s + 44);
    if (!is_power_of_two(b.bytes_per_sector) || b.bytes_per_sector < 512 ||
        b.bytes_per_sector > 4096 || !is_power_of_two(b.sectors_per_cluster) ||
        b.reserved_sectors == 0 || b.fat_count == 0 || b.fat_sectors == 0)
        return std::nullopt;
    // 64-bit sums: a crafted record must not wrap around.
    const uint64_t root_sectors =
        (uint64_t(b.root_entries) * 32 + b.bytes_per_sector - 1) / b.bytes_per_sector;
    // Floppy example: 512-byte sectors, 1 reserved, 2 FATs of 9 sectors and 224 root entries give
    // 14 root sectors, root_sector 19 and data_sector 33.
    b.root_sector = b.reserved_sectors + uint64_t(b.fat_count) * b.fat_sectors;
    b.data_sector = b.root_sector + root_sectors;
    if (b.total_sectors <= b.data_sector)
        return std::nullopt;
    // Truncating drops a partial cluster at the end; 2880 sectors of one-sector clusters after
    // data_sector 33 give 2847 clusters, hence FAT12.
    b.cluster_count = (b.total_sectors - b.data_sector) / b.sectors_per_cluster;
    if (b.cluster_count == 0)
        return std::nullopt;
    // The FAT type follows from the cluster count alone, by the published boundaries.
    b.fat_bits = b.cluster_count < 4085 ? 12 : b.cluster_count < 65525 ? 16 : 32;
    return b;
}

} // namespace platform
