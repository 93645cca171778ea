/*
 * Converts GUIDs between their 16 stored bytes and the 36-character dashed text, and makes random
 * ones. Both conversions go through one table, order, which gives the stored byte shown at each
 * printed byte position, so text() and from_text() stay inverses.
 */
#include "platform/guid.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace platform {

namespace {

// Byte order of each printed position: three little-endian fields, then as stored.
constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// These are the indexes of the four dashes in the 36-character text, after 8, 4, 4 and 4 hex
// digits.
bool is_dash_at(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Gives the value of one hex digit in either case, or -1 for any other character, which makes
// from_text fail.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool guid::is_zero() const
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string guid::text() const
{
    std::string out;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[size_t(order[i])]);
        out += hex;
    }
    return out;
}

std::optional<guid> guid::from_text(const std::string& text)
{
    if (text.size() != 36)
        return std::nullopt;
    guid g;
    int position = 0;
    // Steps two characters per byte. At a dash index the dash is checked and skipped by i++, so
    // i=8 reads the byte at 9-10 and the next step starts at 11.
    for (size_t i = 0; i < text.size(); i += 2) {
        if (is_dash_at(i) && text[i++] != '-')
            return std::nullopt;
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        g.bytes[size_t(order[position++])] = uint8_t(high << 4 | low);
    }
    return g;
}

guid guid::random()
{
    std::random_device source;
    guid g;
    for (size_t i = 0; i < g.bytes.size(); i += 4) {
        const uint32_t word = source();
        for (size_t k = 0; k < 4; ++k)
            g.bytes[i + k] = uint8_t(word >> (8 * k));
    }
    g.bytes[7] = uint8_t((g.bytes[7] & 0x0F) | 0x40); // version 4, in the third field's high byte
    g.bytes[8] = uint8_t((g.bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    return g;
}

} // namespace platform
