/*
 * Walks an ISO base media file's boxes from offset 0, each box's size leading to the next. It
 * stops at the first box whose type is not in the list, whose size is below 8, or that does not
 * fit the reader. The result gives where the last accepted box ends and whether moov, mdat, moof
 * or meta boxes were seen.
 */
#include "libcarve/box_walk.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr const char* top_level[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "moof",
                                     "mfra", "meta", "pdin", "styp", "sidx", "pnot", "junk", "prfl"};

constexpr int max_boxes = 1 << 16;

} // namespace

bool is_top_level_box(const uint8_t* type)
{
    for (const char* known : top_level)
        if (std::memcmp(type, known, 4) == 0)
            return true;
    return false;
}

box_run walk_top_level_boxes(reader& r)
{
    box_run run;
    for (int i = 0; i < max_boxes; ++i) {
        uint8_t type[4];
        if (!r.has(run.end, 8) || !r.bytes(run.end + 4, type, 4) || !is_top_level_box(type))
            break;
        uint64_t size = r.be32(run.end);
        // A 32-bit size of 1 means a 64-bit size follows the type; a failed read there is caught
        // by the !r test below.
        if (size == 1)
            size = r.be64(run.end + 8);
        // A size of 0, meaning the box runs to the end, also stops the walk, so such a box is
        // never counted.
        if (!r || size < 8 || !r.has(run.end, size))
            break;
        run.moov |= std::memcmp(type, "moov", 4) == 0;
        run.mdat |= std::memcmp(type, "mdat", 4) == 0;
        run.moof |= std::memcmp(type, "moof", 4) == 0;
        run.meta |= std::memcmp(type, "meta", 4) == 0;
        run.end += size;
    }
    return run;
}

} // namespace libcarve
