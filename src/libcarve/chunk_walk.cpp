/*
 * Steps through IFF-style chunks from a start offset, rejecting any id byte outside printable
 * ASCII, and checks that they end exactly at the container's end.
 */
#include "libcarve/chunk_walk.h"

#include <cstring>

namespace libcarve {

namespace {

bool is_chunk_id(const uint8_t* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

constexpr int max_chunks = 1 << 16;

} // namespace

bool chunks_fit(reader& r, uint64_t at, uint64_t end, const char* required, bool big_endian)
{
    bool seen = required == nullptr;
    for (int i = 0; i < max_chunks && at + 8 <= end; ++i) {
        uint8_t id[4];
        r.bytes(at, id, 4);
        const uint64_t size = big_endian ? r.be32(at + 4) : r.le32(at + 4);
        if (!r || !is_chunk_id(id))
            return false;
        seen |= required && std::memcmp(id, required, 4) == 0;
        // Odd sizes skip a pad byte: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    // Some writers leave out the pad byte of the last chunk.
    return seen && at >= end && at <= end + 1;
}

} // namespace libcarve
