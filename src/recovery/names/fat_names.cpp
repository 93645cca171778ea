#include "recovery/names/fat_names.h"

#include "recovery/names/origin_path.h"

#include <algorithm>

namespace names {

namespace {

// Directories whose clusters are read back in one run at most this long to
// their "." entry; and folders at most this deep.
constexpr uint64_t longest_directory = 64;
constexpr int deepest_folder = 64;

// Whether `position` lies inside one of the carved files, sorted by offset.
bool inside_carved(const std::vector<carved_extent>& carved, uint64_t position)
{
    auto after = std::upper_bound(carved.begin(), carved.end(), position,
                                  [](uint64_t p, const carved_extent& e) { return p < e.offset; });
    return after != carved.begin() && position - std::prev(after)->offset < std::prev(after)->size;
}

uint64_t clusters_of(uint64_t size, uint64_t cluster_size)
{
    return (size + cluster_size - 1) / cluster_size;
}

} // namespace

fat_names::fat_names(const remnant_index& found, const fat_layout& layout, const std::vector<carved_extent>& carved)
    : found_(found), layout_(layout)
{
    for (const remnant& r : found.entries()) {
        if (r.source != remnant_source::fat || inside_carved(carved, r.position))
            continue;
        const uint64_t here = layout_.cluster_at(r.position);
        if (here >= 2)
            directory_clusters_.insert(here);
        if (r.is(remnant_dot))
            dots_.emplace(here, &r);
        else if (r.is(remnant_dotdot))
            parents_.emplace(here, r.first);
        else if (r.first >= 2)
            (r.is(remnant_directory) ? directories_ : files_).emplace(r.first, &r);
    }
}

std::optional<uint64_t> fat_names::directory_at(uint64_t position) const
{
    if (layout_.in_fixed_root(position))
        return 0;
    const uint64_t cluster = layout_.cluster_at(position);
    for (uint64_t back = 0; back < longest_directory && cluster - back >= 2; ++back) {
        const uint64_t at = cluster - back;
        if (is_root(at))
            return 0;
        if (const auto dot = dots_.find(at); dot != dots_.end())
            return dot->second->first == at ? std::optional<uint64_t>(at) : std::nullopt;
        if (!directory_clusters_.contains(at - 1))
            break;
    }
    return std::nullopt;
}

const remnant* fat_names::directory_entry(uint64_t cluster) const
{
    const remnant* chosen = nullptr;
    const auto [from, to] = directories_.equal_range(cluster);
    for (auto it = from; it != to; ++it) {
        const remnant* r = it->second;
        if (!chosen || (chosen->is(remnant_deleted) && !r->is(remnant_deleted)))
            chosen = r;
    }
    return chosen;
}

std::u16string fat_names::folder_path(uint64_t cluster) const
{
    std::vector<std::u16string_view> folders; // from the innermost out
    bool complete = false;
    for (int depth = 0; depth < deepest_folder; ++depth) {
        if (is_root(cluster)) {
            complete = true;
            break;
        }
        const remnant* entry = directory_entry(cluster);
        if (!entry)
            break;
        folders.push_back(found_.name(*entry));
        std::optional<uint64_t> parent = directory_at(entry->position);
        if (!parent)
            if (const auto dotdot = parents_.find(cluster); dotdot != parents_.end())
                parent = dotdot->second;
        if (!parent || *parent == cluster)
            break;
        cluster = *parent;
    }
    std::u16string path = complete ? u"" : u"/?";
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        append_name(path, *it);
    return path;
}

std::optional<file_origin> fat_names::origin_of(const carved_extent& file) const
{
    if (file.offset < layout_.data_start || (file.offset - layout_.data_start) % layout_.cluster_size)
        return std::nullopt;
    const uint64_t cluster = layout_.cluster_at(file.offset);
    const remnant* match = nullptr;
    const auto [from, to] = files_.equal_range(cluster);
    for (auto it = from; it != to; ++it) {
        const remnant* r = it->second;
        const bool agrees = clusters_of(r->size, layout_.cluster_size) == clusters_of(file.size, layout_.cluster_size) ||
                            (r->size > 0 && r->size <= file.size);
        if (!agrees)
            continue;
        // Two entries that disagree on the name name nothing for sure.
        if (match && (found_.name(*match) != found_.name(*r) ||
                      directory_at(match->position) != directory_at(r->position)))
            return std::nullopt;
        match = match ? match : r;
    }
    if (!match)
        return std::nullopt;
    const std::optional<uint64_t> folder = directory_at(match->position);
    file_origin origin;
    origin.path = folder ? folder_path(*folder) : std::u16string(u"/?");
    append_name(origin.path, found_.name(*match));
    origin.source = remnant_source::fat;
    origin.modified = match->modified;
    origin.created = match->created;
    origin.accessed = match->accessed;
    return origin;
}

} // namespace names
