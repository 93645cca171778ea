/*
 * Builds the exFAT namer by handing each exFAT set found outside carved files to cluster_names.
 * Directories stored without a FAT chain are recorded as runs of clusters. directory_at then maps
 * a byte position to the directory that holds it: the root, a directory starting in that cluster,
 * or a run that reaches it.
 */
#include "recovery/names/exfat_names.h"

#include "recovery/exfat/directory.h"

#include <algorithm>

namespace names {

exfat_names::exfat_names(const remnant_index& found, const cluster_layout& layout,
                         const std::vector<carved_extent>& carved)
    : cluster_names(found, remnant_source::exfat, layout)
{
    for (const remnant& r : found.entries()) {
        if (r.source != remnant_source::exfat || inside_carved(carved, r.position))
            continue;
        take(r);
        if (r.is(remnant_directory) && r.is(remnant_contiguous) && r.first >= 2) {
            uint64_t& clusters = runs_[r.first];
            // The directory's size, capped at exfat::directory_limit, becomes a count of clusters.
            // When several sets give the same first cluster, the longest run is kept.
            clusters = std::max(clusters, clusters_of(std::min(r.size, exfat::directory_limit)));
        }
    }
}

std::optional<uint64_t> exfat_names::directory_at(uint64_t position) const
{
    const uint64_t cluster = layout().cluster_at(position);
    // Clusters below 2 lie before the heap and hold no directory.
    if (cluster < 2)
        return std::nullopt;
    if (is_root(cluster))
        return 0;
    if (directory_entry(cluster))
        return cluster;
    // The nearest run starting before it; a later cluster of a chained
    // directory is not known.
    const auto after = runs_.upper_bound(cluster);
    if (after == runs_.begin())
        return std::nullopt;
    const auto [first, clusters] = *std::prev(after);
    // A run at cluster 100 of 3 clusters covers 100 to 102. Cluster 103 gives 103 - 100 = 3, which
    // is not below 3, so it gives nothing.
    return cluster - first < clusters ? std::optional<uint64_t>(first) : std::nullopt;
}

} // namespace names
