/*
 * Indexes file and directory remnants by first cluster, and names a carved file by matching a file
 * entry at its starting cluster. The file's folder is then found from the entry's position.
 * folder_path climbs from that folder through the entries naming each directory via parent_of. By
 * default, parent_of uses directory_at, which subclasses supply.
 */
#include "recovery/names/cluster_names.h"

#include "recovery/names/entry_match.h"
#include "recovery/names/origin_path.h"

#include <algorithm>
#include <unordered_set>

namespace names {

namespace {

// Folders at most this deep.
constexpr int deepest_folder = 64;

} // namespace


cluster_names::cluster_names(const remnant_index& found, remnant_source source, const cluster_layout& layout)
    : found_(found), source_(source), layout_(layout)
{
}

void cluster_names::take(const remnant& entry)
{
    // Entries starting below cluster 2 are dropped; cluster_at never gives a data position such a
    // number.
    if (entry.first >= 2)
        (entry.is(remnant_directory) ? directories_ : files_).emplace(entry.first, &entry);
}

const remnant* cluster_names::directory_entry(uint64_t cluster) const
{
    const remnant* chosen = nullptr;
    const auto [from, to] = directories_.equal_range(cluster);
    for (auto it = from; it != to; ++it) {
        const remnant* r = it->second;
        // Among several entries for one cluster, the first is kept unless it is deleted and a live
        // one follows.
        if (!chosen || (chosen->is(remnant_deleted) && !r->is(remnant_deleted)))
            chosen = r;
    }
    return chosen;
}

std::u16string cluster_names::folder_path(uint64_t cluster) const
{
    std::vector<std::u16string_view> folders; // from the innermost out
    std::unordered_set<uint64_t> passed;      // a loop breaks the chain
    bool complete = false;
    // The climb stops after 64 folders or on revisiting a cluster, either way leaving the path
    // incomplete.
    for (int depth = 0; depth < deepest_folder && passed.insert(cluster).second; ++depth) {
        if (is_root(cluster)) {
            complete = true;
            break;
        }
        const remnant* entry = directory_entry(cluster);
        if (!entry)
            break;
        folders.push_back(found_.name(*entry));
        const std::optional<uint64_t> parent = parent_of(cluster, *entry);
        if (!parent)
            break;
        cluster = *parent;
    }
    // For example, a file in B under A under the root gives folders B, A and the path /A/B; if A's
    // parent cannot be found, it gives /?/A/B.
    std::u16string path = complete ? u"" : u"/?";
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        append_name(path, *it);
    return path;
}

std::optional<file_origin> cluster_names::origin_of(const carved_extent& file) const
{
    // A file not starting on a cluster boundary cannot begin at any entry's first cluster.
    if (!layout_.starts_cluster(file.offset))
        return std::nullopt;
    const remnant* match =
        matching_entry(files_, layout_.cluster_at(file.offset), file.size, layout_.cluster_size, found_,
                       [this](const remnant& a, const remnant& b) {
                           // Two candidate entries count as alike when the same directory holds
                           // both.
                           return directory_at(a.position) == directory_at(b.position);
                       });
    if (!match)
        return std::nullopt;
    const std::optional<uint64_t> folder = directory_at(match->position);
    return entry_origin(*match, folder ? folder_path(*folder) : std::u16string(u"/?"), source_, found_);
}

} // namespace names
