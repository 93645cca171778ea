/*
 * Feeds the cluster bitmap to a visitor in bounded chunks, taking bytes straight from a resident
 * value or reading a non-resident stream into one reused buffer; chunk byte spans are valid only
 * during the visit call.
 */
#include "platform/fs/ntfs_bitmap.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// With n capped at this many bits less the start bit, each chunk spans at most 64 KiB of bytes.
constexpr uint64_t bytes_per_read = 64u << 10;

} // namespace

bool for_each_ntfs_bitmap_chunk(byte_source& source, uint64_t cluster_bytes, const ntfs_data& bitmap,
                                uint64_t first, uint64_t count,
                                const std::function<void(const ntfs_bitmap_chunk&)>& visit)
{
    // Compressed non-resident bitmaps are refused rather than read.
    if (!bitmap.resident && bitmap.layout.unit_clusters != 0)
        return false;
    std::vector<uint8_t> buffer;
    while (count > 0) {
        // Example: first 13 and count 100 give bit 5, n 100, first_byte 1 and byte_count 14.
        const uint64_t bit = first % 8, n = std::min(count, bytes_per_read * 8 - bit);
        const uint64_t first_byte = first / 8, byte_count = (bit + n + 7) / 8;
        std::span<const uint8_t> bytes;
        if (bitmap.resident) {
            if (first_byte > bitmap.value.size() || byte_count > bitmap.value.size() - first_byte)
                return false;
            bytes = bitmap.value.subspan(first_byte, byte_count);
        } else {
            buffer.resize(byte_count);
            if (!read_ntfs_stream(source, cluster_bytes, bitmap.layout, first_byte, buffer.data(),
                                  byte_count))
                return false;
            bytes = buffer;
        }
        // The buffer is overwritten on the next pass, so the visitor must not keep the span.
        visit({first, bytes, bit, n});
        first += n;
        count -= n;
    }
    return true;
}

} // namespace platform
