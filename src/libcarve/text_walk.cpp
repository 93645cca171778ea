#include "libcarve/text_walk.h"

#include <algorithm>

namespace libcarve {

uint64_t text_file_end(reader& r, uint64_t at)
{
    const uint64_t end = text_end(r, at);
    if (end == reader::npos || !r.has(end, 1) || r.u8(end) == 0)
        return end;
    uint8_t tail[4096];
    const size_t length = size_t(std::min<uint64_t>(end, sizeof tail));
    if (!r.bytes(end - length, tail, length))
        return reader::npos;
    for (size_t i = length; i > 0; --i)
        if (tail[i - 1] == '\n' || tail[i - 1] == '\r')
            return end - length + i;
    return end;
}

} // namespace libcarve
