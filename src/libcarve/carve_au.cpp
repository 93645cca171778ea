// Sun audio (.snd header): the data offset plus the data size of the
// header. A header that leaves the size unknown (all ones) cannot tell where
// the sound ends, so such a file is not reported.
#include "libcarve/carver.h"
#include "libcarve/text_walk.h"
#include "platform/bytes/big_endian.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr uint32_t header_size = 24;
constexpr uint32_t max_data_offset = 64 << 10;
constexpr uint32_t unknown_size = 0xFFFFFFFF;

// Encodings 1 to 27 (mu-law, linear PCM, float, G.72x, A-law, ...), a
// sample rate and one to 32 channels.
bool header(const uint8_t* p, size_t n)
{
    if (n < header_size || std::memcmp(p, ".snd", 4) != 0)
        return false;
    const uint32_t offset = platform::be32(p + 4), encoding = platform::be32(p + 12),
                   rate = platform::be32(p + 16), channels = platform::be32(p + 20);
    return offset >= header_size && offset <= max_data_offset && encoding >= 1 && encoding <= 27 && rate >= 1 &&
           rate <= 1000000 && channels >= 1 && channels <= 32;
}

// Between the header and the data lies a text annotation, ended by NULs.
bool annotation_is_text(reader& r, uint64_t offset)
{
    bool ended = false;
    for (uint64_t at = header_size; at < offset; ++at) {
        const uint8_t c = r.u8(at);
        if (c == 0)
            ended = true;
        else if (ended || !is_text_byte(c))
            return false;
    }
    return bool(r);
}

found_file measure(reader& r)
{
    const uint64_t offset = r.be32(4), data = r.be32(8);
    if (!r || data == unknown_size || !annotation_is_text(r, offset) || !r.has(0, offset + data))
        return {};
    return {offset + data, "au", size_proof::claimed};
}

constexpr const char* extensions[] = {"au"};

} // namespace

extern const carver au_carver{"au", ".", extensions, header, measure, nullptr, 4ULL << 30};

} // namespace libcarve
