// Collects what is left of file systems from the sectors a deep scan reads,
// as it reads them.
#pragma once

#include "recovery/names/exfat_remnants.h"
#include "recovery/names/fat_remnants.h"
#include "recovery/names/ntfs_remnants.h"
#include "recovery/names/remnant_index.h"

#include <cstddef>
#include <cstdint>

namespace names {

class remnant_collector {
public:
    // Whole 512-byte sectors at byte `offset` of the volume, in its order.
    void look(uint64_t offset, const uint8_t* data, size_t length)
    {
        fat_.look(offset, data, length);
        exfat_.look(offset, data, length);
        ntfs_.look(offset, data, length);
    }
    const remnant_index& found() const { return found_; }

private:
    remnant_index found_;
    fat_remnants fat_{found_};
    exfat_remnants exfat_{found_};
    ntfs_remnants ntfs_{found_};
};

} // namespace names
