/*
 * Picks the entry that names a carved file from the entries keyed by their first cluster, and
 * builds that file's origin from an entry and its folder. matching_entry walks only the entries
 * that start at the file's cluster. It keeps the first one whose size agrees and gives up as soon
 * as another agreeing entry differs. entry_origin then joins the folder path with the entry's name
 * and copies its three times.
 */
#include "recovery/names/entry_match.h"

#include "recovery/names/origin_path.h"

#include <utility>

namespace names {

const remnant* matching_entry(const entries_by_cluster& entries, uint64_t cluster, uint64_t size,
                              uint64_t cluster_size, const remnant_index& found,
                              const std::function<bool(const remnant&, const remnant&)>& same_folder)
{
    const auto clusters = [cluster_size](uint64_t bytes) {
        // Rounds up to whole clusters: with 4096-byte clusters, 5000 bytes gives (5000 + 4095) /
        // 4096 = 2. cluster_size must not be zero.
        return (bytes + cluster_size - 1) / cluster_size;
    };
    const remnant* match = nullptr;
    const auto [from, to] = entries.equal_range(cluster);
    for (auto it = from; it != to; ++it) {
        const remnant* r = it->second;
        // An entry agrees when it fills as many clusters as the file, or when it is nonzero and no
        // larger than the file. A 3000-byte entry thus fits a 9000-byte carved file.
        if (clusters(r->size) != clusters(size) && !(r->size > 0 && r->size <= size))
            continue;
        // Two that disagree on the name or the folder name nothing for sure.
        if (match && (found.name(*match) != found.name(*r) || !same_folder(*match, *r)))
            return nullptr;
        // The first agreeing entry stays the match; later ones can only confirm it or void it.
        match = match ? match : r;
    }
    return match;
}

file_origin entry_origin(const remnant& entry, std::u16string folder, remnant_source source,
                         const remnant_index& found)
{
    file_origin origin;
    origin.path = std::move(folder);
    append_name(origin.path, found.name(entry));
    origin.source = source;
    origin.modified = entry.modified;
    origin.created = entry.created;
    origin.accessed = entry.accessed;
    return origin;
}

} // namespace names
