// A GUID as GPT stores it: 16 bytes, the first three fields little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct guid {
    std::array<uint8_t, 16> bytes{};

    bool is_zero() const;
    // "C12A7328-F81F-11D2-BA4B-00A0C93EC93B": the first three fields read
    // little-endian, the last two as stored.
    std::string text() const;
    bool operator==(const guid&) const = default;
};

} // namespace platform
