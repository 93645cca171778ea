// The BPB of a FAT boot record and the layout it gives the volume. Both the
// probe and the FAT driver start from this parse; each adds its own rules.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Sector numbers count from the volume's first sector.
struct fat_boot_record {
    uint32_t bytes_per_sector = 0;
    uint32_t sectors_per_cluster = 0;
    uint32_t reserved_sectors = 0; // where the first FAT starts
    uint32_t fat_count = 0;
    uint32_t fat_sectors = 0;      // of one FAT
    uint32_t root_entries = 0;     // of the fixed root directory; 0 on FAT32
    uint64_t total_sectors = 0;
    uint64_t root_sector = 0;      // the fixed root directory, after the FATs
    uint64_t data_sector = 0;      // cluster 2
    uint64_t cluster_count = 0;
    int fat_bits = 0;              // 12, 16 or 32, from the cluster count
    uint32_t root_cluster = 0;     // the FAT32 field; meaningless on FAT12/16
};

// The layout of a 512-byte boot sector, or nothing when its BPB cannot
// describe a FAT volume: sectors of 512-4096 bytes, a power-of-two cluster,
// reserved sectors, at least one FAT, and at least one cluster after them.
std::optional<fat_boot_record> parse_fat_boot_record(const uint8_t* sector);

} // namespace platform
