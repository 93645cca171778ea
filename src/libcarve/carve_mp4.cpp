// ISO base media files (mp4, mov, m4a, 3gp) and QuickTime: top-level boxes
// of known types walked by their sizes; a movie needs its "moov" box. The
// brand in "ftyp" names the kind.
#include "libcarve/box_walk.h"
#include "libcarve/carver.h"
#include "platform/bytes/big_endian.h"

#include <cstring>

namespace libcarve {

namespace {

bool header(const uint8_t* p, size_t n)
{
    if (n < 16)
        return false;
    const uint32_t size = platform::be32(p);
    if (std::memcmp(p + 4, "ftyp", 4) == 0)
        return size >= 16 && size <= 512;
    // Old QuickTime movies start with their movie or data box.
    return (std::memcmp(p + 4, "moov", 4) == 0 || std::memcmp(p + 4, "mdat", 4) == 0 ||
            std::memcmp(p + 4, "wide", 4) == 0) &&
           size >= 8 && is_top_level_box(p + 12);
}

const char* kind_of(const uint8_t* brand)
{
    if (std::memcmp(brand, "qt  ", 4) == 0)
        return "mov";
    if (std::memcmp(brand, "M4A ", 4) == 0 || std::memcmp(brand, "M4B ", 4) == 0)
        return "m4a";
    if (std::memcmp(brand, "3gp", 3) == 0 || std::memcmp(brand, "3g2", 3) == 0)
        return "3gp";
    return "mp4";
}

found_file measure(reader& r)
{
    uint8_t brand[4];
    const bool typed = r.equals(4, "ftyp");
    const char* extension = "mov";
    if (typed) {
        r.bytes(8, brand, 4);
        extension = kind_of(brand);
    }
    const box_run boxes = walk_top_level_boxes(r);
    if (!boxes.moov || (!boxes.mdat && !boxes.moof && !typed) || !r)
        return {};
    return {boxes.end, extension, size_proof::claimed};
}

constexpr const char* extensions[] = {"mp4", "mov", "m4a", "3gp"};

} // namespace

extern const carver mp4_carver{"mp4", std::string_view("\0", 1), extensions, header, measure, nullptr,
                               64ULL << 30};

} // namespace libcarve
