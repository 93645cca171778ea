/*
 * Gives each carved file an origin by trying the FAT, exFAT and NTFS remnant namers in turn, then
 * the files' own metadata. Every namer sees the carved list sorted by offset but writes origins in
 * the caller's order. Each fills only the slots still empty, so an earlier namer's answer is never
 * replaced.
 */
#include "recovery/names/carved_names.h"

#include "recovery/names/exfat_layout.h"
#include "recovery/names/exfat_names.h"
#include "recovery/names/fat_layout.h"
#include "recovery/names/fat_names.h"
#include "recovery/names/metadata_names.h"
#include "recovery/names/ntfs_names.h"
#include "recovery/names/origin_path.h"

#include <algorithm>
#include <cstdint>

namespace names {

namespace {

// The layout of the FAT boot record, else of its FAT32 backup six sectors on.
std::optional<fat_layout> fat_boot_layout(platform::byte_source& volume)
{
    // Sector numbers are times 512: the boot record is read at byte 0, then the backup at byte
    // 3072.
    for (const uint64_t sector : {0, 6}) {
        uint8_t boot[512];
        // An unreadable sector is skipped rather than ending the search.
        if (!volume.read(sector * sizeof boot, boot, sizeof boot))
            continue;
        // The first sector that parses wins, so a valid primary hides the backup.
        if (std::optional<fat_layout> layout = fat_layout_of_boot(boot))
            return layout;
    }
    return std::nullopt;
}

// Names the files nothing else named from their own metadata, in a folder
// not known.
void name_by_content(platform::byte_source& volume, const std::vector<carved_extent>& carved,
                     std::vector<std::optional<file_origin>>& origins)
{
    for (size_t i = 0; i < carved.size(); ++i) {
        if (origins[i])
            continue;
        if (const std::optional<content_name> name = name_from_content(volume, carved[i])) {
            file_origin origin;
            // "/?" is the prefix folder_path also gives a folder it cannot trace to the root.
            origin.path = u"/?";
            append_name(origin.path, name->name);
            origin.source = remnant_source::metadata;
            origin.modified = name->modified;
            origins[i] = std::move(origin);
        }
    }
}

// Names what `names` can of `carved`, leaving the files named already.
template <class Names>
void name_by(const Names& names, const std::vector<carved_extent>& carved,
             std::vector<std::optional<file_origin>>& origins)
{
    // origin_of takes each carved file in the caller's order, so i indexes both carved and
    // origins.
    for (size_t i = 0; i < carved.size(); ++i)
        if (!origins[i])
            origins[i] = names.origin_of(carved[i]);
}

} // namespace

std::vector<std::optional<file_origin>> name_carved_files(const remnant_index& found, platform::byte_source& volume,
                                                          const std::vector<carved_extent>& carved)
{
    std::vector<std::optional<file_origin>> origins(carved.size());
    // The sorted copy goes only to the namers' constructors; origins stay in carved's order.
    std::vector<carved_extent> by_offset = carved;
    std::sort(by_offset.begin(), by_offset.end(),
              [](const carved_extent& a, const carved_extent& b) { return a.offset < b.offset; });
    // With no remnants found, the three file-system namers are skipped, but content naming below
    // still runs.
    if (!found.entries().empty()) {
        if (const std::optional<fat_layout> layout = choose_fat_layout(found, fat_boot_layout(volume)))
            name_by(fat_names(found, *layout, by_offset), carved, origins);
        if (const std::optional<cluster_layout> layout = choose_exfat_layout(found, exfat_boot_layout(volume)))
            name_by(exfat_names(found, *layout, by_offset), carved, origins);
        if (const std::optional<uint64_t> cluster_size = ntfs_cluster_size(found, volume, carved))
            name_by(ntfs_names(found, *cluster_size, by_offset), carved, origins);
    }
    name_by_content(volume, carved, origins);
    return origins;
}

} // namespace names
