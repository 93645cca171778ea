// A GUID as GPT stores it: 16 bytes, the first three fields little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct guid {
    std::array<uint8_t, 16> bytes{};

    bool is_zero() const;
    // "C12A7328-F81F-11D2-BA4B-00A0C93EC93B": the first three fields read
    // little-endian, the last two as stored.
    std::string text() const;
    bool operator==(const guid&) const = default;

    // The GUID `text()` prints, in either case; none for any other text.
    static std::optional<guid> from_text(const std::string& text);
    // A new random GUID (version 4), for a partition or disk that has none.
    static guid random();
};

} // namespace platform
