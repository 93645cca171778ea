// xz: the stream footer, found by its magic at a 4-byte boundary, must carry
// the header's flags, a valid checksum and a backward size that lands on a
// valid index.
#include "libcarve/carver.h"
#include "libcarve/checksums.h"
#include "platform/bytes/little_endian.h"

#include <cstring>
#include <vector>

namespace libcarve {

namespace {

bool header(const uint8_t* p, size_t n)
{
    // The magic, then flags whose first byte is 0 and whose second is at most 0x0F, then a CRC-32
    // of those two flag bytes stored right after them.
    return n >= 12 && std::memcmp(p, "\xFD" "7zXZ\0", 6) == 0 && p[6] == 0 && p[7] <= 0x0F &&
           crc32(p + 6, 2) == platform::le32(p + 8);
}

constexpr uint64_t max_index = 16u << 20;

bool footer_at(reader& r, uint64_t footer)
{
    uint8_t f[12];
    if (!r.bytes(footer, f, sizeof f) || f[8] != r.u8(6) || f[9] != r.u8(7))
        return false;
    const uint32_t stored = platform::le32(f);
    if (crc32(f + 4, 6) != stored)
        return false;
    // The field counts 4-byte units less one: a field of 3 gives a 16-byte index, which must fit
    // after the 12-byte stream header.
    const uint64_t backward = (uint64_t(platform::le32(f + 4)) + 1) * 4;
    if (backward > max_index || backward + 12 > footer)
        return false;
    const uint64_t index = footer - backward;
    std::vector<uint8_t> bytes(backward);
    // The index must start with a zero byte and end with the CRC-32 of all its bytes before the
    // last 4.
    if (!r.bytes(index, bytes.data(), bytes.size()) || bytes[0] != 0)
        return false;
    const uint32_t index_crc = platform::le32(bytes.data() + backward - 4);
    return crc32(bytes.data(), bytes.size() - 4) == index_crc;
}

found_file measure(reader& r)
{
    for (uint64_t from = 12;;) {
        const uint64_t magic = r.find_mark(from, "YZ");
        if (magic == reader::npos)
            return {};
        const uint64_t end = magic + 2;
        // The magic ends the footer, so its end must be 4-aligned and leave room for the header,
        // an index and the footer.
        if (end % 4 == 0 && end >= 32) {
            const bool saved = r.ok();
            if (footer_at(r, end - 12))
                return {end, "xz", size_proof::proven};
            // A read that failed only during this check ends the search instead of moving on to
            // the next magic.
            if (saved && !r.ok())
                return {};
        }
        from = magic + 1;
    }
}

constexpr const char* extensions[] = {"xz"};

} // namespace

extern const carver xz_carver{"xz", "\xFD", extensions, header, measure, nullptr, 4ULL << 30};

} // namespace libcarve
