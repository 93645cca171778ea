// A disk's rescue map drawn as a grid: the disk cut into equal cells, each
// told by the worst of what the map says of its stretch.
#pragma once

#include "platform/ddrescue_map.h"

#include <cstdint>
#include <optional>
#include <vector>

enum class cell_state : uint8_t {
    rescued,   // every sector of it finished
    not_tried, // some not read yet, none failed
    bad,       // some failed to read (whether trimmed, scraped or retried yet)
    reading,   // the copy reads there now
};

// `cells` cells (fewer on a disk of fewer bytes) over the disk the
// `blocks` cover; the one holding `reading_at`, when given, is `reading`.
std::vector<cell_state> sector_map(const std::vector<platform::ddrescue_block>& blocks, size_t cells,
                                   std::optional<uint64_t> reading_at);
