#include "boot_sector.h"

#include "platform/fs/ntfs_runs.h"

namespace ntscan {

namespace {

constexpr uint32_t largest_cluster = 2u << 20;
constexpr uint32_t largest_record = 64u << 10;
constexpr uint32_t smallest_record = 512;

} // namespace

// Beyond the common parse: clusters up to 2 MiB (at most 2^12 sectors, the
// largest negative code Windows writes), records of at least 512 bytes, the
// cluster space NTFS addresses, and both MFT copies inside the volume.
std::optional<platform::ntfs_boot_sector> parse_boot_sector(std::span<const uint8_t> sector)
{
    if (sector.size() < 512) return std::nullopt;
    const std::optional<platform::ntfs_boot_sector> b = platform::parse_ntfs_boot_sector(sector.data());
    if (!b || b->sectors_per_cluster > 4096 || b->cluster_bytes > largest_cluster ||
        b->record_bytes < smallest_record || b->record_bytes > largest_record ||
        b->total_clusters > platform::ntfs_vcn_limit || b->mft_cluster >= b->total_clusters ||
        b->mft_mirror_cluster >= b->total_clusters)
        return std::nullopt;
    return b;
}

} // namespace ntscan
