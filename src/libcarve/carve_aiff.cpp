// AIFF and AIFF-C: the size in the FORM header, believed when the chunks
// inside walk to it and hold the common chunk.
#include "libcarve/carver.h"
#include "libcarve/chunk_walk.h"

#include <cstring>

namespace libcarve {

namespace {

bool header(const uint8_t* p, size_t n)
{
    return n >= 12 && std::memcmp(p, "FORM", 4) == 0 &&
           (std::memcmp(p + 8, "AIFF", 4) == 0 || std::memcmp(p + 8, "AIFC", 4) == 0);
}

found_file measure(reader& r)
{
    const uint64_t end = 8 + uint64_t(r.be32(4));
    if (!r || end < 12 + 8 || !r.has(0, end) || !chunks_fit(r, 12, end, "COMM", true))
        return {};
    return {end, r.equals(8, "AIFC") ? "aifc" : "aiff", size_proof::claimed};
}

constexpr const char* extensions[] = {"aiff", "aifc"};

} // namespace

extern const carver aiff_carver{"aiff", "F", extensions, header, measure, nullptr, 4ULL << 30};

} // namespace libcarve
