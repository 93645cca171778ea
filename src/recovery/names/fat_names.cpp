/*
 * Builds the FAT namer from the FAT entries found outside carved files: every one marks its
 * cluster as holding entries. "." and ".." entries are indexed by cluster, and the rest go to
 * cluster_names. directory_at walks back from a position's cluster through clusters holding
 * entries to the "." that opens its directory. parent_of falls back on the ".." recorded in a
 * cluster when the entry's own position gives no directory.
 */
#include "recovery/names/fat_names.h"

namespace names {

namespace {

// Directories whose clusters are read back in one run at most this long to
// their "." entry.
constexpr uint64_t longest_directory = 64;

} // namespace

fat_names::fat_names(const remnant_index& found, const fat_layout& layout, const std::vector<carved_extent>& carved)
    : cluster_names(found, remnant_source::fat, layout), fat_layout_(layout)
{
    for (const remnant& r : found.entries()) {
        if (r.source != remnant_source::fat || inside_carved(carved, r.position))
            continue;
        const uint64_t here = fat_layout_.cluster_at(r.position);
        // Clusters below 2 are not recorded as holding entries.
        if (here >= 2)
            directory_clusters_.insert(here);
        if (r.is(remnant_dot))
            dots_.emplace(here, &r);
        else if (r.is(remnant_dotdot))
            parents_.emplace(here, r.first);
        else
            take(r);
    }
}

std::optional<uint64_t> fat_names::directory_at(uint64_t position) const
{
    if (fat_layout_.in_fixed_root(position))
        return 0;
    const uint64_t cluster = fat_layout_.cluster_at(position);
    // For a position in cluster 105, with a "." in 103 and entries in 103 and 104, the walk tries
    // 105, then 104, then finds 103. It stops after 64 clusters, or at cluster 2.
    for (uint64_t back = 0; back < longest_directory && cluster - back >= 2; ++back) {
        const uint64_t at = cluster - back;
        if (is_root(at))
            return 0;
        if (const auto dot = dots_.find(at); dot != dots_.end())
            return dot->second->first == at ? std::optional<uint64_t>(at) : std::nullopt;
        // The walk goes back only while the previous cluster holds entries too.
        if (!directory_clusters_.contains(at - 1))
            break;
    }
    return std::nullopt;
}

std::optional<uint64_t> fat_names::parent_of(uint64_t cluster, const remnant& entry) const
{
    if (const std::optional<uint64_t> holder = directory_at(entry.position))
        return holder;
    // Otherwise the ".." found in `cluster` names the parent.
    if (const auto dotdot = parents_.find(cluster); dotdot != parents_.end())
        return dotdot->second;
    return std::nullopt;
}

} // namespace names
