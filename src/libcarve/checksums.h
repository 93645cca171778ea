// The checksums that carved formats carry, so a walk can prove a structure.
#pragma once

#include "platform/bytes/crc32.h"

#include <cstddef>
#include <cstdint>

namespace libcarve {

using platform::crc32;

// The same CRC started at 0 and not inverted at the end, as Outlook's stores
// sum their headers and pages: crc32 inverts on the way in and out, so one
// started at all ones and inverted again is exactly that.
inline uint32_t crc32_plain(const uint8_t* data, size_t length) { return ~crc32(0xFFFFFFFFu, data, length); }

// CRC-32 of Ogg pages and bzip2 blocks (0x04C11DB7, not reflected, no final xor).
uint32_t crc32_msb(uint32_t crc, const uint8_t* data, size_t length);

// FLAC frame checksums: CRC-8 (0x07) of headers, CRC-16 (0x8005) of frames.
uint8_t crc8_flac(const uint8_t* data, size_t length);
uint16_t crc16_flac(uint16_t crc, const uint8_t* data, size_t length);

} // namespace libcarve
