/*
 * Names carved files from NTFS remnants. ntfs_cluster_size settles the cluster size, from a boot
 * sector or by testing sizes against the carved files. The constructor keys file records by first
 * cluster and folders by record number. origin_of turns a carved file's offset into a cluster,
 * matches a record there, and builds its folder path by climbing parent records.
 */
#include "recovery/names/ntfs_names.h"

#include "platform/fs/ntfs_boot_sector.h"
#include "recovery/names/entry_match.h"
#include "recovery/names/origin_path.h"

#include <algorithm>

namespace names {

namespace {

constexpr uint64_t root_record = 5;
constexpr int deepest_folder = 64;

std::optional<uint64_t> boot_cluster_size(platform::byte_source& volume, uint64_t at)
{
    uint8_t sector[512];
    if (!volume.read(at, sector, sizeof sector))
        return std::nullopt;
    const std::optional<platform::ntfs_boot_sector> boot = platform::parse_ntfs_boot_sector(sector);
    return boot ? std::optional<uint64_t>(boot->cluster_bytes) : std::nullopt;
}

} // namespace

std::optional<uint64_t> ntfs_cluster_size(const remnant_index& found, platform::byte_source& volume,
                                          const std::vector<carved_extent>& carved)
{
    if (const std::optional<uint64_t> size = boot_cluster_size(volume, 0))
        return size;
    const uint64_t volume_size = volume.size();
    if (volume_size != platform::byte_source::unknown_size && volume_size >= 512)
        if (const std::optional<uint64_t> size = boot_cluster_size(volume, volume_size / 512 * 512 - 512))
            return size;
    std::unordered_map<uint64_t, uint64_t> carved_size; // by offset
    for (const carved_extent& file : carved)
        carved_size.emplace(file.offset, file.size);
    std::optional<uint64_t> best;
    // Starting at 1 means a size must place at least two records to count; the strict comparison
    // keeps the smaller of two sizes that place equally many.
    size_t best_placed = 1;
    for (uint64_t size = 512; size <= 64 * 1024; size *= 2) {
        size_t placed = 0;
        for (const remnant& r : found.entries())
            if (r.source == remnant_source::ntfs && r.first != 0)
                if (const auto file = carved_size.find(r.first * size); file != carved_size.end() && file->second == r.size)
                    ++placed;
        if (placed > best_placed) {
            best = size;
            best_placed = placed;
        }
    }
    return best;
}

ntfs_names::ntfs_names(const remnant_index& found, uint64_t cluster_size, const std::vector<carved_extent>& carved)
    : found_(found), cluster_size_(cluster_size)
{
    for (const remnant& r : found.entries()) {
        // Records inside a carved file are skipped as its content; a directory goes to
        // directories_ only, and a file with no data cluster (first 0) goes nowhere.
        if (r.source != remnant_source::ntfs || inside_carved(carved, r.position))
            continue;
        if (r.is(remnant_directory))
            directories_.emplace(r.record, &r);
        else if (r.first != 0)
            files_.emplace(r.first, &r);
    }
}

const remnant* ntfs_names::directory(uint64_t record) const
{
    // The folder's own record over an index entry naming it, a live one
    // over a deleted one.
    const auto rank = [](const remnant* r) {
        // A folder's own record scores 2 or 3 and an index entry 0 or 1, the live one higher in
        // each pair; the highest score wins.
        return (r->is(remnant_listed) ? 0 : 2) + (r->is(remnant_deleted) ? 0 : 1);
    };
    const remnant* chosen = nullptr;
    const auto [from, to] = directories_.equal_range(record);
    for (auto it = from; it != to; ++it)
        if (!chosen || rank(it->second) > rank(chosen))
            chosen = it->second;
    return chosen;
}

std::u16string ntfs_names::folder_path(uint64_t record) const
{
    std::vector<std::u16string_view> folders; // from the innermost out
    bool complete = false;
    // Climbing stops at root record 5, at a missing or self-parented folder, or after 64 levels;
    // only reaching the root counts as complete.
    for (int depth = 0; depth < deepest_folder; ++depth) {
        if (record == root_record) {
            complete = true;
            break;
        }
        const remnant* entry = directory(record);
        if (!entry || entry->parent == record)
            break;
        folders.push_back(found_.name(*entry));
        record = entry->parent;
    }
    // Record 40 named Photos under the root gives "/Photos"; if its parent's records are all gone,
    // "/?/Photos".
    std::u16string path = complete ? u"" : u"/?";
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        append_name(path, *it);
    return path;
}

std::optional<file_origin> ntfs_names::origin_of(const carved_extent& file) const
{
    // Only a file starting on a cluster boundary can be a record's data.
    if (file.offset % cluster_size_ != 0)
        return std::nullopt;
    const remnant* match =
        matching_entry(files_, file.offset / cluster_size_, file.size, cluster_size_, found_,
                       [](const remnant& a, const remnant& b) { return a.parent == b.parent; });
    if (!match)
        return std::nullopt;
    return entry_origin(*match, folder_path(match->parent), remnant_source::ntfs, found_);
}

} // namespace names
