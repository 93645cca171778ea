// The top-level boxes of an ISO base media file (mp4, QuickTime, HEIF),
// walked by their sizes from the file's start while their types are ones a
// file holds at its top level.
#pragma once

#include "libcarve/reader.h"

#include <cstdint>

namespace libcarve {

bool is_top_level_box(const uint8_t* type);

struct box_run {
    uint64_t end = 0; // where the last box walked ends
    bool moov = false, mdat = false, moof = false, meta = false;
};

box_run walk_top_level_boxes(reader& r);

} // namespace libcarve
