// Counting in the allocation bitmaps of NTFS and exFAT, where bit i is bit
// i % 8 of byte i / 8 and a clear bit is a free cluster.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Clear bits among `count` bits of `bitmap` from bit `first` on. The range
// must lie within the bitmap.
uint64_t count_clear_bits(std::span<const uint8_t> bitmap, uint64_t first, uint64_t count);

} // namespace platform
