/*
 * Reads a byte range by fetching each 512-byte sector from chunk_reads and copying the part inside
 * it: offset 500, length 30 takes 12 bytes from first_ and 18 from the next.
 */
#include "partition/sector_source.h"

#include <algorithm>
#include <cstring>

bool sector_source::read(uint64_t offset, void* buffer, size_t length)
{
    if (offset > size() || length > size() - offset)
        return false;
    auto* to = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const uint8_t* sector = reads_.sector(first_ + offset / sector_bytes);
        if (!sector)
            return false;
        const size_t within = size_t(offset % sector_bytes);
        const size_t n = std::min(length, size_t(sector_bytes) - within);
        std::memcpy(to, sector + within, n);
        to += n;
        offset += n;
        length -= n;
    }
    return true;
}
