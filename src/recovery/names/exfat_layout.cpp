/*
 * Finds where an exFAT volume's clusters lie, from its boot region or from the entry sets found.
 * The sets are gathered once into evidence: the distinct first clusters of directories, the
 * positions of sets that may open a cluster, and the first root bitmap entry. For each cluster
 * size from 512 bytes to 32 MiB, the heap start that most pairings propose becomes a candidate
 * layout. A layout_vote keeps whichever candidate puts the most directories' first clusters where
 * an opening set lies. The boot region's layout keeps ties.
 */
#include "recovery/names/exfat_layout.h"

#include "platform/fs/exfat_boot_region.h"
#include "recovery/names/layout_vote.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace names {

namespace {

// What the sets found tell of the layout.
struct directory_evidence {
    // Sorted and without repeats once evidence_of returns, so each directory counts once in a
    // vote.
    std::vector<uint64_t> firsts;          // first clusters of directories
    std::vector<uint64_t> leading;         // sets that may open a directory's cluster
    std::unordered_set<uint64_t> openings; // the same, to look up
    // Only the first root bitmap entry, in the order found.entries() gives, is kept.
    std::optional<uint64_t> root_entry;    // the first root bitmap entry found
};

directory_evidence evidence_of(const remnant_index& found)
{
    directory_evidence evidence;
    for (const remnant& r : found.entries()) {
        if (r.source != remnant_source::exfat)
            continue;
        if (r.is(remnant_root) && !evidence.root_entry)
            evidence.root_entry = r.position;
        // Clusters 0 and 1 are not data clusters in exFAT, so their directories can place nothing.
        if (r.is(remnant_directory) && r.first >= 2)
            evidence.firsts.push_back(r.first);
        if (r.is(remnant_leading))
            evidence.leading.push_back(r.position);
    }
    std::sort(evidence.firsts.begin(), evidence.firsts.end());
    // A live set and a deleted set often give the same first cluster; dropping repeats keeps one
    // directory from counting twice.
    evidence.firsts.erase(std::unique(evidence.firsts.begin(), evidence.firsts.end()), evidence.firsts.end());
    // A hash set for the lookups that placed makes, one for each directory under each layout
    // tried.
    evidence.openings.insert(evidence.leading.begin(), evidence.leading.end());
    return evidence;
}

size_t placed(const cluster_layout& layout, const directory_evidence& evidence)
{
    // A directory counts when the layout puts its first cluster exactly where a set that may open
    // a cluster was found.
    return size_t(std::count_if(evidence.firsts.begin(), evidence.firsts.end(),
                                [&](uint64_t first) { return evidence.openings.contains(layout.position_of(first)); }));
}

// A few dozen directories spread over the volume propose, with each set
// that may open a cluster, a start of the heap for each cluster size; the
// start most proposed is then checked against every directory.
constexpr size_t proposing = 64;
// 32 << 20 = 33554432 bytes, the largest cluster size tried.
constexpr uint64_t largest_cluster = uint64_t(32) << 20;

std::optional<uint64_t> most_proposed_start(const directory_evidence& evidence, uint64_t cluster_size)
{
    std::unordered_map<uint64_t, size_t> proposed;
    // With 640 directories the step is 10, so 64 of them propose. With fewer than 128 directories
    // the step is 1 and all of them propose.
    const size_t step = std::max<size_t>(1, evidence.firsts.size() / proposing);
    for (size_t i = 0; i < evidence.firsts.size(); i += step)
        for (const uint64_t position : evidence.leading)
            if (const std::optional<uint64_t> start = data_start_placing(position, evidence.firsts[i], cluster_size))
                ++proposed[*start];
    std::optional<uint64_t> best;
    size_t best_count = 0;
    for (const auto& [start, count] : proposed)
        if (count > best_count || (count == best_count && start < *best)) {
            best = start;
            best_count = count;
        }
    return best;
}

} // namespace

std::optional<cluster_layout> exfat_boot_layout(platform::byte_source& volume)
{
    const std::optional<exfat::geometry> boot = exfat::read_boot_region(volume);
    if (!boot)
        return std::nullopt;
    cluster_layout layout;
    layout.data_start = boot->heap_offset;
    layout.cluster_size = boot->cluster_bytes;
    layout.root_cluster = boot->root_cluster;
    return layout;
}

std::optional<cluster_layout> choose_exfat_layout(const remnant_index& found, std::optional<cluster_layout> boot)
{
    const directory_evidence evidence = evidence_of(found);
    // Without a boot layout the vote starts at one placed directory, so a candidate must place at
    // least two to be chosen.
    layout_vote<cluster_layout> vote(boot, boot ? placed(*boot, evidence) : 0);
    // Doubles from 512 bytes to 32 MiB, which gives 17 sizes.
    for (uint64_t cluster_size = 512; cluster_size <= largest_cluster; cluster_size *= 2) {
        if (const std::optional<uint64_t> start = most_proposed_start(evidence, cluster_size)) {
            cluster_layout layout;
            layout.data_start = *start;
            layout.cluster_size = cluster_size;
            // The root cluster is set only when the root's bitmap entry lies at or past the heap
            // start. Otherwise it keeps cluster_layout's default.
            if (evidence.root_entry && *evidence.root_entry >= *start)
                layout.root_cluster = layout.cluster_at(*evidence.root_entry);
            // An equal count keeps the earlier offer, so between cluster sizes the smaller one
            // wins a tie.
            vote.offer(layout, placed(layout, evidence));
        }
    }
    return vote.best();
}

} // namespace names
