#include "boot_sector.h"

#include "platform/fs/ntfs_boot_sector.h"
#include "platform/fs/ntfs_runs.h"

namespace ntscan {

// Beyond the common parse: clusters up to 2 MiB (at most 2^12 sectors, the
// largest negative code Windows writes), records of at least 512 bytes, the
// cluster space NTFS addresses, and both MFT copies inside the volume.
std::optional<volume_geometry> parse_boot_sector(std::span<const uint8_t> sector)
{
    if (sector.size() < 512) return std::nullopt;
    const std::optional<platform::ntfs_boot_sector> b = platform::parse_ntfs_boot_sector(sector.data());
    if (!b || b->sectors_per_cluster > 4096 || b->cluster_bytes > largest_cluster ||
        b->record_bytes < smallest_record || b->record_bytes > largest_record)
        return std::nullopt;

    volume_geometry g;
    g.bytes_per_sector = b->bytes_per_sector;
    g.cluster_size = uint32_t(b->cluster_bytes);
    g.record_size = b->record_bytes;
    g.total_sectors = b->total_sectors;
    g.total_clusters = b->total_clusters;
    g.mft_cluster = b->mft_cluster;
    g.mft_mirror_cluster = b->mft_mirror_cluster;
    if (g.total_clusters > platform::ntfs_vcn_limit || g.mft_cluster >= g.total_clusters || g.mft_mirror_cluster >= g.total_clusters)
        return std::nullopt;
    return g;
}

} // namespace ntscan
