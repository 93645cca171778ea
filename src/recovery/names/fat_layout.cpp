/*
 * Finds where a FAT volume's clusters lie, from its boot sector or from the "." entries found.
 * Each "." entry holds its own position and the cluster it claims, so a layout is good when it
 * puts many of those clusters exactly at their entries. A few hundred entries each propose one
 * layout per cluster size, from 512 bytes to 256 KiB. Each distinct layout is scored against every
 * entry, and a layout_vote keeps the best, the boot sector's layout winning ties.
 */
#include "recovery/names/fat_layout.h"

#include "platform/fs/fat_boot_record.h"
#include "recovery/names/layout_vote.h"

#include <algorithm>
#include <vector>

namespace names {

namespace {

struct dot_entry {
    uint64_t position;
    uint64_t cluster;
};

std::vector<dot_entry> dot_entries(const remnant_index& found)
{
    std::vector<dot_entry> dots;
    // Clusters 0 and 1 are not data clusters in FAT, so such entries prove nothing.
    for (const remnant& r : found.entries())
        if (r.source == remnant_source::fat && r.is(remnant_dot) && r.first >= 2)
            dots.push_back({r.position, r.first});
    return dots;
}

size_t placed(const fat_layout& layout, const std::vector<dot_entry>& dots)
{
    return size_t(std::count_if(dots.begin(), dots.end(), [&](const dot_entry& d) {
        // Entries before the data start are never counted, whatever position_of returns for them.
        return d.position >= layout.data_start && layout.position_of(d.cluster) == d.position;
    }));
}

// A few hundred entries spread over the volume propose layouts; every
// entry then votes.
constexpr size_t proposing = 256;

} // namespace

std::optional<fat_layout> fat_layout_of_boot(const uint8_t* sector)
{
    const std::optional<platform::fat_boot_record> boot = platform::parse_fat_boot_record(sector);
    if (!boot)
        return std::nullopt;
    fat_layout layout;
    // 512-byte sectors with 8 per cluster give 4096-byte clusters.
    layout.cluster_size = uint64_t(boot->bytes_per_sector) * boot->sectors_per_cluster;
    layout.data_start = boot->data_sector * boot->bytes_per_sector;
    // FAT32 keeps its root in a cluster. FAT12 and FAT16 keep it in a fixed region that ends where
    // the data starts.
    if (boot->fat_bits == 32) {
        layout.root_cluster = boot->root_cluster;
    } else {
        layout.root_start = boot->root_sector * boot->bytes_per_sector;
        layout.root_end = layout.data_start;
    }
    return layout;
}

std::optional<fat_layout> choose_fat_layout(const remnant_index& found, std::optional<fat_layout> boot)
{
    const std::vector<dot_entry> dots = dot_entries(found);
    layout_vote<fat_layout> vote(boot, boot ? placed(*boot, dots) : 0);
    // With 1000 entries the step is 3, so 334 of them propose.
    const size_t step = std::max<size_t>(1, dots.size() / proposing);
    std::vector<fat_layout> tried;
    for (size_t i = 0; i < dots.size(); i += step) {
        // Ten sizes, doubling from 512 bytes to 256 KiB.
        for (uint64_t cluster_size = 512; cluster_size <= 256 * 1024; cluster_size *= 2) {
            const std::optional<uint64_t> start = data_start_placing(dots[i].position, dots[i].cluster, cluster_size);
            if (!start)
                continue;
            fat_layout layout;
            layout.cluster_size = cluster_size;
            layout.data_start = *start;
            // Many entries propose the same layout; each one is scored only once.
            if (std::find(tried.begin(), tried.end(), layout) != tried.end())
                continue;
            tried.push_back(layout);
            // An equal count keeps the earlier offer, so the boot layout and earlier candidates
            // win ties.
            vote.offer(layout, placed(layout, dots));
        }
    }
    return vote.best();
}

} // namespace names
