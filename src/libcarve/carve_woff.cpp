// Web fonts (woff, woff2): the header gives the file's length; believed
// when the table directory, the compressed data, the metadata and the
// private block all lie within it and the last of them ends it.
#include "libcarve/carver.h"

#include <algorithm>
#include <cstring>

namespace libcarve {

namespace {

bool is_font_flavor(uint32_t flavor)
{
    return flavor == 0x00010000 || flavor == 0x4F54544F /* OTTO */ || flavor == 0x74727565 /* true */;
}

bool header(const uint8_t* p, size_t n)
{
    return n >= 48 && (std::memcmp(p, "wOFF", 4) == 0 || std::memcmp(p, "wOF2", 4) == 0) && p[14] == 0 &&
           p[15] == 0;
}

constexpr uint32_t max_tables = 256;

// Tracks the blocks of the file: each must lie within `length`, and the
// furthest must end it (up to the padding to 4 bytes).
class blocks {
public:
    explicit blocks(uint64_t length) : length_(length) {}
    bool add(uint64_t at, uint64_t size)
    {
        if (at > length_ || size > length_ - at)
            return false;
        end_ = std::max(end_, at + size);
        return true;
    }
    // The metadata or the private block: both absent or both given.
    bool add_optional(uint64_t at, uint64_t size) { return (at == 0 && size == 0) || (at != 0 && add(at, size)); }
    bool end_the_file() const { return end_ <= length_ && (end_ + 3) / 4 * 4 >= length_; }

private:
    uint64_t length_;
    uint64_t end_ = 0;
};

found_file woff(reader& r)
{
    const uint64_t length = r.be32(8);
    const uint32_t tables = r.be16(12);
    const uint64_t directory_end = 44 + 20ULL * tables;
    if (!r || tables == 0 || tables > max_tables || length < directory_end || r.be32(16) % 4 != 0)
        return {};
    blocks file(length);
    file.add(0, directory_end);
    for (uint32_t i = 0; i < tables; ++i) {
        const uint64_t entry = 44 + 20ULL * i;
        const uint64_t at = r.be32(entry + 4), compressed = r.be32(entry + 8), original = r.be32(entry + 12);
        if (at < directory_end || at % 4 != 0 || compressed > original || !file.add(at, compressed))
            return {};
    }
    if (!file.add_optional(r.be32(24), r.be32(28)) || !file.add_optional(r.be32(36), r.be32(40)) || !r ||
        !file.end_the_file() || !r.has(0, length))
        return {};
    return {length, "woff"};
}

// A UIntBase128 of the woff2 directory: at most five bytes, no leading zeros.
bool base128(reader& r, uint64_t& at, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 5; ++i) {
        const uint8_t byte = r.u8(at++);
        if ((i == 0 && byte == 0x80) || (value >> 25) != 0)
            return false;
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return bool(r);
    }
    return false;
}

constexpr uint8_t glyf_index = 10, loca_index = 11, explicit_tag = 63;

// Collections (flavor "ttcf") are not walked: their directory differs.
found_file woff2(reader& r)
{
    const uint64_t length = r.be32(8);
    const uint32_t tables = r.be16(12);
    const uint64_t compressed = r.be32(20);
    if (!r || tables == 0 || tables > max_tables)
        return {};
    uint64_t at = 48;
    for (uint32_t i = 0; i < tables; ++i) {
        const uint8_t flags = r.u8(at++);
        const uint8_t index = flags & 63, transform = flags >> 6;
        bool glyph_table = index == glyf_index || index == loca_index;
        if (index == explicit_tag) {
            glyph_table = r.equals(at, "glyf") || r.equals(at, "loca");
            at += 4;
        }
        uint32_t original = 0, transformed = 0;
        if (!base128(r, at, original))
            return {};
        if ((glyph_table ? transform == 0 : transform != 0) && !base128(r, at, transformed))
            return {};
    }
    blocks file(length);
    if (!file.add(0, at + compressed))
        return {};
    if (!file.add_optional(r.be32(28), r.be32(32)) || !file.add_optional(r.be32(40), r.be32(44)) || !r ||
        !file.end_the_file() || !r.has(0, length))
        return {};
    return {length, "woff2"};
}

found_file measure(reader& r)
{
    if (!is_font_flavor(r.be32(4)))
        return {};
    return r.equals(0, "wOFF") ? woff(r) : woff2(r);
}

constexpr const char* extensions[] = {"woff", "woff2"};

} // namespace

extern const carver woff_carver{"woff", "w", extensions, header, measure, nullptr, 256ULL << 20};

} // namespace libcarve
