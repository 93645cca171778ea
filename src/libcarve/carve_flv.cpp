// Flash video: the header, then tags walked by their sizes, each followed
// by its own size again; the file ends after the last tag that holds.
#include "libcarve/carver.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr uint32_t header_size = 9;
constexpr uint32_t tag_header = 11;

bool header(const uint8_t* p, size_t n)
{
    return n >= 13 && std::memcmp(p, "FLV\x01", 4) == 0 && (p[4] & 0xFA) == 0 && p[5] == 0 && p[6] == 0 &&
           p[7] == 0 && p[8] == header_size && p[9] == 0 && p[10] == 0 && p[11] == 0 && p[12] == 0;
}

uint32_t be24(reader& r, uint64_t at) { return uint32_t(r.u8(at)) << 16 | uint32_t(r.be16(at + 1)); }

// Audio, video and script data; the filter bit marks encrypted ones.
bool is_tag_type(uint8_t type)
{
    type &= 0x1F;
    return type == 8 || type == 9 || type == 18;
}

found_file measure(reader& r)
{
    uint64_t end = header_size + 4;
    int tags = 0;
    for (;; ++tags) {
        if (!r.has(end, tag_header))
            break;
        const uint8_t type = r.u8(end);
        const uint64_t size = be24(r, end + 1);
        if ((type & 0xC0) != 0 || !is_tag_type(type) || be24(r, end + 8) != 0 ||
            !r.has(end, tag_header + size + 4) || r.be32(end + tag_header + size) != tag_header + size)
            break;
        end += tag_header + size + 4;
    }
    return tags > 0 && r ? found_file{end, "flv"} : found_file{};
}

constexpr const char* extensions[] = {"flv"};

} // namespace

extern const carver flv_carver{"flv", "F", extensions, header, measure, nullptr, 16ULL << 30};

} // namespace libcarve
