// MPEG program streams: pack headers, system headers and PES packets by
// their lengths, up to the end code (or the last whole packet).
#include "libcarve/carver.h"

#include <cstring>

namespace libcarve {

namespace {

bool header(const uint8_t* p, size_t n)
{
    // A pack start code, then the MPEG-2 marker bits 01 or the MPEG-1 marker bits 0010.
    return n >= 14 && std::memcmp(p, "\0\0\1\xBA", 4) == 0 && ((p[4] & 0xC4) == 0x44 || (p[4] & 0xF1) == 0x21);
}

constexpr int min_packs = 2;

found_file measure(reader& r)
{
    uint64_t at = 0;
    int packs = 0;
    for (;;) {
        if (!r.has(at, 4) || r.be16(at) != 0 || r.u8(at + 2) != 1)
            break;
        const uint8_t code = r.u8(at + 3);
        // The program end code closes the stream; its four bytes belong to the file.
        if (code == 0xB9) {
            at += 4;
            break;
        }
        uint64_t length;
        if (code == 0xBA) {
            if (!r.passes(at))
                return {};
            const uint8_t mark = r.u8(at + 4);
            // An MPEG-2 pack header is 14 bytes plus the stuffing count in the low three bits of
            // byte 13, so 0xFA there gives 16.
            if ((mark & 0xC4) == 0x44)
                length = 14 + (r.u8(at + 13) & 7); // MPEG-2
            else if ((mark & 0xF1) == 0x21)
                length = 12; // MPEG-1
            else
                break;
            ++packs;
        } else if (code >= 0xBB) {
            // System headers and PES packets store a 16-bit length after their six-byte start, so
            // a stored 2028 spans 2034 bytes.
            length = 6 + uint64_t(r.be16(at + 4));
        } else {
            break;
        }
        // A packet running past the data ends the walk before it, so the file ends after the last
        // whole packet.
        if (!r || !r.has(at, length))
            break;
        at += length;
    }
    return packs >= min_packs && r.has(0, at) ? found_file{at, "mpg"} : found_file{};
}

constexpr const char* extensions[] = {"mpg"};

} // namespace

extern const carver mpg_carver{"mpg", std::string_view("\0", 1), extensions, header, measure, nullptr,
                               16ULL << 30};

} // namespace libcarve
