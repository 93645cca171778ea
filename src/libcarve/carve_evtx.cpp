// Windows event logs: the file header and each 64 KiB chunk's header carry
// a CRC-32; the file is its header block and the chunks that follow it, at
// least as many as the header counts (a log not closed cleanly counts fewer).
#include "libcarve/carver.h"
#include "libcarve/checksums.h"
#include "platform/bytes/little_endian.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr uint64_t header_block = 4096;
constexpr uint64_t chunk_size = 64 << 10;

bool header(const uint8_t* p, size_t n)
{
    return n >= 128 && std::memcmp(p, "ElfFile\0", 8) == 0 && crc32(p, 120) == platform::le32(p + 124);
}

// A chunk's header sums its first 120 bytes and those from 128 to 512.
bool chunk_holds(reader& r, uint64_t at)
{
    uint8_t head[512];
    if (!r.has(at, chunk_size) || !r.bytes(at, head, sizeof head) || std::memcmp(head, "ElfChnk\0", 8) != 0)
        return false;
    const uint32_t crc = crc32(crc32(head, 120), head + 128, sizeof head - 128);
    return crc == r.le32(at + 124);
}

found_file measure(reader& r)
{
    const uint32_t header_size = r.le32(32), block_size = r.le16(40), chunks = r.le16(42);
    if (!r || header_size != 128 || block_size != header_block || r.le16(38) != 3)
        return {};
    uint64_t end = header_block;
    for (uint32_t i = 0; i < chunks; ++i, end += chunk_size)
        if (!chunk_holds(r, end))
            return {};
    while (chunk_holds(r, end))
        end += chunk_size;
    return r ? found_file{end, "evtx"} : found_file{};
}

constexpr const char* extensions[] = {"evtx"};

} // namespace

extern const carver evtx_carver{"evtx", "E", extensions, header, measure, nullptr, 4ULL << 30};

} // namespace libcarve
