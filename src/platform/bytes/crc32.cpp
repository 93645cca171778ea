/*
 * Computes CRC-32 one byte at a time through a 256-entry table that is built at compile time.
 */
#include "platform/bytes/crc32.h"

#include <array>

namespace platform {

namespace {

constexpr std::array<uint32_t, 256> reflected_table()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr auto table = reflected_table();

} // namespace

uint32_t crc32(uint32_t crc, const uint8_t* data, size_t length)
{
    // Undoing the previous call's final inversion lets chunks chain: the CRC of a followed by b
    // equals crc32(crc32(a), b).
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

} // namespace platform
