#include "libcarve/text_walk.h"

namespace libcarve {

namespace {

constexpr uint64_t sector = 512;

bool zeros_at(reader& r, uint64_t at, uint64_t length)
{
    for (uint64_t i = 0; i < length; ++i)
        if (r.u8(at + i) != 0)
            return false;
    return bool(r);
}

} // namespace

uint64_t text_file_end(reader& r, uint64_t at)
{
    const uint64_t end = text_end(r, at);
    if (end == reader::npos || !r.has(end, 1))
        return end;
    const uint64_t slack = (end / sector + 1) * sector - end;
    return r.has(end, slack) && zeros_at(r, end, slack) ? end : reader::npos;
}

} // namespace libcarve
