/*
 * Finds where a text file ends: after its final line end, plus any blank lines when slack follows
 * them, or at its last text byte when zeros fill the rest of that sector.
 */
#include "libcarve/text_walk.h"

namespace libcarve {

namespace {

constexpr uint64_t sector = 512;

bool zeros_at(reader& r, uint64_t at, uint64_t length)
{
    for (uint64_t i = 0; i < length; ++i)
        if (r.u8(at + i) != 0)
            return false;
    // Reads outside the limit yield zeros and set the failure flag, so without this check a run
    // read past the limit would pass as zeros.
    return bool(r);
}

uint64_t after_one_line_end(reader& r, uint64_t at)
{
    if (r.has(at, 2) && r.equals(at, "\r\n"))
        return at + 2;
    if (r.has(at, 1) && (r.equals(at, "\n") || r.equals(at, "\r")))
        return at + 1;
    return at;
}

bool blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

uint64_t after_line_end(reader& r, uint64_t at)
{
    constexpr uint64_t most_blank = 64;
    const uint64_t line_end = after_one_line_end(r, at);
    if (line_end == at)
        return at;
    uint64_t end = line_end;
    while (end - line_end < most_blank && r.has(end, 1) && blank(r.u8(end)))
        ++end;
    // Slack is the device's or limit's end, a zero byte, or a sector boundary.
    const bool slack_follows = !r.has(end, 1) || r.u8(end) == 0 || end % sector == 0;
    return slack_follows ? end : line_end;
}

uint64_t text_file_end(reader& r, uint64_t at)
{
    const uint64_t end = text_end(r, at);
    if (end == reader::npos || !r.has(end, 1))
        return end;
    // end 1000 gives 1024 - 1000 = 24 bytes; end 1024 gives 1536 - 1024 = 512, a whole sector.
    const uint64_t slack = (end / sector + 1) * sector - end;
    return r.has(end, slack) && zeros_at(r, end, slack) ? end : reader::npos;
}

} // namespace libcarve
