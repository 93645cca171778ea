#include "platform/guid.h"

#include <algorithm>
#include <cstdio>

namespace platform {

bool guid::is_zero() const
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string guid::text() const
{
    // Byte order of each printed position: three little-endian fields, then as stored.
    static constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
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

} // namespace platform
