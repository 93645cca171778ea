/*
 * Text and bitmap helpers shared by the file-system probes: UTF-8 encoding of code points,
 * NUL-ended and hex fields, UTF-16LE conversion, and clear bitmap bits gathered as byte runs that
 * join when adjacent.
 */
#include "platform/fs/probe_reading.h"

#include "platform/bytes/little_endian.h"

namespace platform::detail {

void append_utf8(std::string& out, uint32_t c)
{
    // Encodes the code point in 1 to 4 bytes by its range, so U+00E9 gives 0xC3 0xA9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string fixed_text(const uint8_t* p, size_t length)
{
    size_t n = 0;
    while (n < length && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::string serial_text(const uint8_t* p, size_t length)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Tracks whether any byte is nonzero, so an all-zero field gives an empty string.
    bool any = false;
    for (size_t i = 0; i < length; ++i) {
        text += digits[p[i] >> 4];
        text += digits[p[i] & 0xF];
        any = any || p[i] != 0;
    }
    return any ? text : std::string();
}

std::string utf16le_to_utf8(const uint8_t* p, size_t units)
{
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = le16(p + 2 * i);
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const uint32_t low = le16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Any surrogate left at this point is unpaired.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        append_utf8(out, c);
    }
    return out;
}

void append_run(std::vector<byte_run>& runs, uint64_t offset, uint64_t length)
{
    // Joins only when the new run starts exactly where the last one ends.
    if (!runs.empty() && runs.back().offset + runs.back().length == offset)
        runs.back().length += length;
    else
        runs.push_back({offset, length});
}

void append_clear_bit_runs(std::vector<byte_run>& runs, const uint8_t* p, uint64_t bits, uint64_t first,
                           uint64_t unit_bytes)
{
    for (uint64_t i = 0; i < bits; ++i) {
        // Skips a whole all-ones byte at once, only when i is at that byte's first bit; the loop
        // simply ends if this runs past `bits`.
        if (p[i / 8] == 0xFF && i % 8 == 0) { // a byte of units in use: the common case
            i += 7;
            continue;
        }
        // Bit i % 8 of byte i / 8, so bits count from each byte's lowest bit.
        if (!(p[i / 8] >> (i % 8) & 1))
            append_run(runs, (first + i) * unit_bytes, unit_bytes);
    }
}

} // namespace platform::detail
