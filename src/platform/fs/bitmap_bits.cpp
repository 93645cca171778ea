/*
 * Counts set bits in three passes: single bits up to a byte boundary, whole bytes by popcount,
 * then the trailing bits; the clear count is count minus set.
 */
#include "platform/fs/bitmap_bits.h"

#include <bit>

namespace platform {

uint64_t count_clear_bits(std::span<const uint8_t> bitmap, uint64_t first, uint64_t count)
{
    uint64_t set = 0, bit = first;
    const uint64_t end = first + count;
    for (; bit < end && bit % 8 != 0; ++bit)
        set += (bitmap[bit / 8] >> (bit % 8)) & 1;
    for (; bit + 8 <= end; bit += 8)
        set += std::popcount(bitmap[bit / 8]);
    for (; bit < end; ++bit)
        set += (bitmap[bit / 8] >> (bit % 8)) & 1;
    return count - set;
}

} // namespace platform
