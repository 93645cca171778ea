// CRC-32 as GPT headers, zip, gzip, PNG, xz and 7z carry it (reflected
// 0xEDB88320, inverted on the way in and out).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Goes on from `crc`, the CRC of the bytes before.
uint32_t crc32(uint32_t crc, const uint8_t* data, size_t length);
inline uint32_t crc32(const uint8_t* data, size_t length) { return crc32(0, data, length); }

} // namespace platform
