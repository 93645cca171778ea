// tar (ustar, GNU, pax): headers walked by their sizes, each proven by its
// checksum, to the two zero blocks that end the archive. The zeros that pad
// the last record to tar's default 10 KiB belong to the file when they are there.
#include "libcarve/carver.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr uint64_t block = 512;
constexpr uint64_t record = 20 * block;

// A number field: octal digits between leading spaces and trailing spaces
// or NULs; GNU tar writes sizes of 8 GiB and more in base 256 behind 0x80.
bool number(const uint8_t* field, size_t length, uint64_t& value)
{
    value = 0;
    if (field[0] == 0x80) {
        for (size_t i = 1; i < length; ++i) {
            if (value >> 56)
                return false;
            value = value << 8 | field[i];
        }
        return true;
    }
    size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    const size_t first = i;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value << 3 | uint64_t(field[i] - '0');
    if (i == first)
        return false;
    for (; i < length; ++i)
        if (field[i] != ' ' && field[i] != 0)
            return false;
    return true;
}

// The header's sum with its checksum field counted as spaces; old tars
// summed signed bytes.
bool checksum_holds(const uint8_t* h)
{
    uint64_t stored = 0;
    if (!number(h + 148, 8, stored))
        return false;
    int64_t sum = 8 * ' ', signed_sum = 8 * ' ';
    for (size_t i = 0; i < block; ++i) {
        if (i >= 148 && i < 156)
            continue;
        sum += h[i];
        signed_sum += int8_t(h[i]);
    }
    return int64_t(stored) == sum || int64_t(stored) == signed_sum;
}

bool header(const uint8_t* p, size_t n)
{
    return n >= block && std::memcmp(p + 257, "ustar", 5) == 0 && checksum_holds(p);
}

bool all_zero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

bool zeros_at(reader& r, uint64_t at, uint64_t length)
{
    while (length > 0) {
        size_t got = 0;
        const uint8_t* p = r.window(at, size_t(std::min<uint64_t>(length, 1 << 16)), got);
        if (!p || !all_zero(p, got))
            return false;
        at += got;
        length -= got;
    }
    return true;
}

// Links, devices, folders and fifos carry no data, whatever their size field.
bool has_data(uint8_t type) { return type < '1' || type > '6'; }

found_file measure(reader& r)
{
    uint8_t h[block];
    for (uint64_t at = 0;;) {
        if (!r.passes(at) || !r.has(at, block) || !r.bytes(at, h, block))
            return {};
        if (all_zero(h, block)) {
            if (at == 0 || !r.has(at + block, block) || !zeros_at(r, at + block, block))
                return {};
            const uint64_t end = at + 2 * block;
            const uint64_t padded = (end + record - 1) / record * record;
            const bool padding = r.has(end, padded - end) && zeros_at(r, end, padded - end);
            return {padding ? padded : end, "tar"};
        }
        uint64_t size = 0;
        if (!checksum_holds(h) || !number(h + 124, 12, size) || size > r.limit())
            return {};
        at += block + (has_data(h[156]) ? (size + block - 1) / block * block : 0);
    }
}

constexpr const char* extensions[] = {"tar"};

// A header starts with its member's name: any printable character.
constexpr std::string_view name_starts = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                         "abcdefghijklmnopqrstuvwxyz{|}~";

} // namespace

extern const carver tar_carver{"tar", name_starts, extensions, header, measure, nullptr, 64ULL << 30};

} // namespace libcarve
