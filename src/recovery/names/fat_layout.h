// Where a FAT volume's clusters lie: the boot record says so, unless it is
// gone or belongs to a newer format; the "." entries of the directories
// found tell it too, each with its own cluster at its place.
#pragma once

#include "recovery/names/cluster_layout.h"
#include "recovery/names/remnant_index.h"

#include <cstdint>
#include <optional>

namespace names {

struct fat_layout : cluster_layout {
    uint64_t root_start = 0; // the fixed root directory of FAT12/16, bytes; empty on FAT32
    uint64_t root_end = 0;

    bool operator==(const fat_layout&) const = default;

    bool in_fixed_root(uint64_t position) const { return position >= root_start && position < root_end; }
};

// The layout a 512-byte boot sector gives, when it describes a FAT volume.
std::optional<fat_layout> fat_layout_of_boot(const uint8_t* sector);

// The layout that places the most "." entries of `found` at their own
// clusters: the boot record's (`boot`, primary or backup) when no other
// places more; another only when it places at least two. Nothing when
// neither the boot record nor the entries tell.
std::optional<fat_layout> choose_fat_layout(const remnant_index& found, std::optional<fat_layout> boot);

} // namespace names
