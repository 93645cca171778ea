// Whole sectors of a disk, from a first one on: what a partition table
// writes, and what a backup of those places holds.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct sector_run {
    uint64_t first_sector = 0; // logical sectors of the disk
    std::vector<uint8_t> bytes; // a whole number of sectors

    bool operator==(const sector_run&) const = default;
};

} // namespace platform
