#include "recovery/names/carved_names.h"

#include "recovery/names/fat_layout.h"
#include "recovery/names/fat_names.h"

#include <algorithm>
#include <cstdint>

namespace names {

namespace {

// The layout of the FAT boot record, else of its FAT32 backup six sectors on.
std::optional<fat_layout> fat_boot_layout(platform::byte_source& volume)
{
    for (const uint64_t sector : {0, 6}) {
        uint8_t boot[512];
        if (!volume.read(sector * sizeof boot, boot, sizeof boot))
            continue;
        if (std::optional<fat_layout> layout = fat_layout_of_boot(boot))
            return layout;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::optional<file_origin>> name_carved_files(const remnant_index& found, platform::byte_source& volume,
                                                          const std::vector<carved_extent>& carved)
{
    std::vector<std::optional<file_origin>> origins(carved.size());
    if (found.entries().empty())
        return origins;
    std::vector<carved_extent> by_offset = carved;
    std::sort(by_offset.begin(), by_offset.end(),
              [](const carved_extent& a, const carved_extent& b) { return a.offset < b.offset; });
    if (const std::optional<fat_layout> layout = choose_fat_layout(found, fat_boot_layout(volume))) {
        const fat_names fat(found, *layout, by_offset);
        for (size_t i = 0; i < carved.size(); ++i)
            origins[i] = fat.origin_of(carved[i]);
    }
    return origins;
}

} // namespace names
