// FAT directory entries wherever they lie on a volume: in the clusters of
// directories a quick format or a lost table left behind, live or deleted,
// with their long names, and the "." and ".." entries that tell each
// directory's own cluster and its parent's.
#pragma once

#include "recovery/fat/directory_sector.h"
#include "recovery/fat/entry_names.h"
#include "recovery/fat/fat_clock.h"
#include "recovery/fat/fat_internal.h"
#include "recovery/names/remnant_index.h"

#include <cstddef>
#include <cstdint>

namespace names {

class fat_remnants {
public:
    explicit fat_remnants(remnant_index& index) : index_(index) {}

    // Whole 512-byte sectors at byte `offset` of the volume, in the order
    // of the volume; a long name goes on across calls that follow on.
    void look(uint64_t offset, const uint8_t* data, size_t length);

private:
    void take_sector(uint64_t offset, const uint8_t* sector);
    void take_short_entry(uint64_t position, const uint8_t* entry);

    remnant_index& index_;
    fat_clock clock_;
    char16_t long_name_[long_name_capacity] = {};
    entry_names names_{long_name_};
    uint64_t run_end_ = UINT64_MAX; // where the last directory sector ended
};

} // namespace names
