// TrueType and OpenType fonts, and collections of them: the table directory
// tells where every table lies; the file ends with the furthest one, padded
// to 4 bytes. The checksums of the small tables, and the head table's magic
// number, prove the directory.
#include "libcarve/carver.h"
#include "platform/bytes/big_endian.h"

#include <algorithm>
#include <cstring>

namespace libcarve {

namespace {

constexpr uint32_t truetype = 0x00010000;
constexpr uint32_t max_tables = 256;
constexpr uint32_t max_fonts = 4096;

bool is_font_version(uint32_t version)
{
    return version == truetype || version == 0x4F54544F /* OTTO */ || version == 0x74727565 /* true */;
}

// The search fields that follow the table count are fixed by it.
bool directory_header(const uint8_t* p)
{
    const uint32_t count = platform::be16(p + 4);
    if (!is_font_version(platform::be32(p)) || count == 0 || count > max_tables)
        return false;
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    return platform::be16(p + 6) == power * 16 && platform::be16(p + 8) == log2 &&
           platform::be16(p + 10) == count * 16 - power * 16;
}

bool header(const uint8_t* p, size_t n)
{
    if (n >= 16 && std::memcmp(p, "ttcf", 4) == 0) {
        const uint32_t version = platform::be32(p + 4), fonts = platform::be32(p + 8);
        return (version == 0x00010000 || version == 0x00020000) && fonts > 0 && fonts <= max_fonts;
    }
    return n >= 12 && directory_header(p);
}

// Tables this small are summed to check their checksum.
constexpr uint32_t checked_table = 64 << 10;

// The sum of the big-endian words of a table, its last word padded with
// zeros; the head table is summed without its whole-file adjustment.
uint32_t table_sum(reader& r, uint64_t at, uint32_t length, bool head)
{
    uint8_t bytes[checked_table + 4] = {};
    r.bytes(at, bytes, length);
    if (head && length >= 12)
        std::memset(bytes + 8, 0, 4);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i += 4)
        sum += platform::be32(bytes + i);
    return sum;
}

constexpr uint32_t head_magic = 0x5F0F3CF5;

// The end of the tables of the font whose directory lies at `at`, or 0.
uint64_t tables_end(reader& r, uint64_t at)
{
    uint8_t directory[12];
    if (!r.bytes(at, directory, sizeof directory) || !directory_header(directory))
        return 0;
    const uint32_t count = platform::be16(directory + 4);
    uint64_t end = at + 12 + 16ULL * count;
    bool head = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[16];
        if (!r.bytes(at + 12 + 16ULL * i, entry, sizeof entry))
            return 0;
        for (int c = 0; c < 4; ++c)
            if (entry[c] < 0x20 || entry[c] > 0x7E)
                return 0;
        const bool is_head = std::memcmp(entry, "head", 4) == 0;
        const uint64_t offset = platform::be32(entry + 8), length = platform::be32(entry + 12);
        if (!r.has(offset, length))
            return 0;
        if (length <= checked_table &&
            table_sum(r, offset, uint32_t(length), is_head) != platform::be32(entry + 4))
            return 0;
        if (is_head)
            head = length >= 54 && r.be32(offset + 12) == head_magic;
        end = std::max(end, offset + length);
    }
    return head && r ? end : 0;
}

// A collection: every font's tables, and a version 2 header's signature.
uint64_t collection_end(reader& r)
{
    const uint32_t fonts = r.be32(8);
    if (!r || fonts == 0 || fonts > max_fonts)
        return 0;
    uint64_t end = 12 + 4ULL * fonts;
    if (r.be32(4) == 0x00020000) {
        end += 12;
        const uint64_t signature = r.be32(12 + 4ULL * fonts + 4), at = r.be32(12 + 4ULL * fonts + 8);
        if (signature && (!r.has(at, signature) || at < end))
            return 0;
        end = std::max(end, signature ? at + signature : 0);
    }
    for (uint32_t i = 0; i < fonts; ++i) {
        const uint64_t at = r.be32(12 + 4ULL * i);
        const uint64_t font_end = at >= 12 + 4ULL * fonts ? tables_end(r, at) : 0;
        if (!r || font_end == 0)
            return 0;
        end = std::max(end, font_end);
    }
    return end;
}

found_file measure(reader& r)
{
    const bool collection = r.equals(0, "ttcf");
    const uint64_t end = collection ? collection_end(r) : tables_end(r, 0);
    const uint64_t padded = (end + 3) / 4 * 4;
    if (end == 0 || !r.has(0, padded))
        return {};
    return {padded, collection ? "ttc" : r.equals(0, "OTTO") ? "otf" : "ttf"};
}

constexpr const char* extensions[] = {"ttf", "otf", "ttc"};

} // namespace

extern const carver sfnt_carver{"font", std::string_view("\0Ot", 3), extensions, header, measure, nullptr,
                                1ULL << 30};

} // namespace libcarve
