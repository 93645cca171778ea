// The NTFS boot sector: the volume's geometry and where its MFT lies. Both the
// probe and libntscan start from this parse; each adds its own limits.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct ntfs_boot_sector {
    uint32_t bytes_per_sector = 0;
    uint64_t sectors_per_cluster = 0;
    uint64_t cluster_bytes = 0;
    uint32_t record_bytes = 0; // of one file record
    uint64_t total_sectors = 0;
    uint64_t total_clusters = 0;
    uint64_t mft_cluster = 0;
    uint64_t mft_mirror_cluster = 0;
};

// The geometry of a 512-byte boot sector, or nothing when it is not an NTFS
// boot sector: sectors of 256-4096 bytes, power-of-two clusters up to 2 GiB,
// records of 256 bytes to 64 KiB, and at least one cluster.
std::optional<ntfs_boot_sector> parse_ntfs_boot_sector(const uint8_t* sector);

} // namespace platform
