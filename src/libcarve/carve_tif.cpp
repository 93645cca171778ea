// TIFF: every image file directory (the chain, sub-directories and the EXIF
// ones) with the data its entries point at; the file ends at the farthest.
// Camera raw files built on TIFF are named by their own marks: Canon's "CR"
// after the header, the DNG version tag, or the maker in the Make tag.
#include "libcarve/carver.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace libcarve {

namespace {

// Either byte-order mark followed by its version word; 8 bytes are required because measure reads
// the first directory offset at 4.
bool header(const uint8_t* p, size_t n)
{
    return n >= 8 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0);
}

constexpr size_t max_directories = 64;
constexpr uint32_t max_entries = 4096;
constexpr uint32_t max_array = 1u << 20;

// Bytes per element of an entry's type code. Unknown codes give 0, so their values count as inline
// and values() refuses them.
uint32_t type_size(uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
    }
}

// Reads directories in the file's byte order and grows `end` over each directory and over every
// out-of-line value and data block it reaches; `images`, `dng` and `make` record what kind_of
// needs.
class tiff_walk {
public:
    tiff_walk(reader& r, bool big_endian) : r_(r), big_(big_endian) {}

    uint16_t u16(uint64_t at) { return big_ ? r_.be16(at) : r_.le16(at); }
    uint32_t u32(uint64_t at) { return big_ ? r_.be32(at) : r_.le32(at); }

    struct entry {
        uint16_t tag, type;
        uint32_t count;
        uint64_t values_at; // where the values lie (inline or out of line)
    };

    // The values of an offset or count array: shorts, longs or long8s.
    bool values(const entry& e, std::vector<uint64_t>& out)
    {
        const uint32_t size = type_size(e.type);
        // Only 2-, 4- and 8-byte elements can be offsets or lengths, and counts over max_array are
        // refused before the vector is sized.
        if (e.count > max_array || (size != 2 && size != 4 && size != 8))
            return false;
        out.resize(e.count);
        for (uint32_t i = 0; i < e.count; ++i) {
            const uint64_t at = e.values_at + uint64_t(i) * size;
            out[i] = size == 2 ? u16(at) : size == 4 ? u32(at) : uint64_t(u32(at)) << 32 | u32(at + 4);
        }
        return bool(r_);
    }

    // Extends `end` over `pairs` of (offset, length) arrays.
    bool cover(const entry* offsets, const entry* lengths)
    {
        if (!offsets || !lengths)
            return true;
        std::vector<uint64_t> at, size;
        // Each offset needs its length, so arrays of different counts reject the directory.
        if (!values(*offsets, at) || !values(*lengths, size) || at.size() != size.size())
            return false;
        for (size_t i = 0; i < at.size(); ++i) {
            if (size[i] == 0)
                continue;
            if (!r_.has(at[i], size[i]))
                return false;
            end = std::max<uint64_t>(end, at[i] + size[i]);
        }
        // Set only when a complete pair was read and checked, so a file whose directories point at
        // no data is not reported.
        images = true;
        return true;
    }

    bool directory(uint64_t at, std::vector<uint64_t>& pending)
    {
        const uint32_t count = u16(at);
        if (!r_ || count == 0 || count > max_entries)
            return false;
        // The directory itself is a 2-byte count, 12 bytes per entry and a 4-byte next offset: 10
        // entries at 8 reach 8 + 2 + 120 + 4 = 134.
        end = std::max<uint64_t>(end, at + 2 + 12ULL * count + 4);
        entry strips{}, strip_sizes{}, tiles{}, tile_sizes{}, thumb{}, thumb_size{};
        bool has[6] = {};
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t e_at = at + 2 + 12ULL * i;
            entry e{u16(e_at), u16(e_at + 2), u32(e_at + 4), e_at + 8};
            // Values of up to 4 bytes lie in the entry's last 4 bytes, and larger ones at the
            // offset stored there: 3 elements of 2 bytes make 6 and are read from elsewhere.
            const uint64_t bytes = uint64_t(e.count) * type_size(e.type);
            if (bytes > 4) {
                e.values_at = u32(e_at + 8);
                if (!r_.has(e.values_at, bytes))
                    return false;
                end = std::max<uint64_t>(end, e.values_at + bytes);
            }
            switch (e.tag) {
            case 273: strips = e; has[0] = true; break;
            case 279: strip_sizes = e; has[1] = true; break;
            case 324: tiles = e; has[2] = true; break;
            case 325: tile_sizes = e; has[3] = true; break;
            case 513: thumb = e; has[4] = true; break;
            // At most 7 bytes are copied, so the last byte of `make` stays 0 and the strncmp calls
            // in kind_of stop there.
            case 271: r_.bytes(e.values_at, make, std::min<size_t>(e.count, sizeof make - 1)); break;
            case 50706: dng = true; break;
            case 514: thumb_size = e; has[5] = true; break;
            // These entries hold offsets of further directories, queued for measure's loop; an
            // unreadable array is skipped, not fatal.
            case 330: case 34665: case 34853: case 40965: {
                std::vector<uint64_t> subs;
                if (values(e, subs))
                    pending.insert(pending.end(), subs.begin(), subs.end());
                break;
            }
            default: break;
            }
        }
        if (!r_)
            return false;
        if (!cover(has[0] ? &strips : nullptr, has[1] ? &strip_sizes : nullptr) ||
            !cover(has[2] ? &tiles : nullptr, has[3] ? &tile_sizes : nullptr) ||
            !cover(has[4] ? &thumb : nullptr, has[5] ? &thumb_size : nullptr))
            return false;
        // The offset after the entries links to the next directory in the chain; 0 ends it.
        const uint64_t next = u32(at + 2 + 12ULL * count);
        if (next != 0)
            pending.push_back(next);
        return bool(r_);
    }

    uint64_t end = 8;
    bool images = false;
    bool dng = false;
    char make[8] = {};

private:
    reader& r_;
    bool big_;
};

// The Canon mark after the header wins over the DNG tag, which wins over the maker prefix;
// anything else stays a plain tif.
const char* kind_of(reader& r, const tiff_walk& walk)
{
    if (r.equals(8, "CR"))
        return "cr2";
    if (walk.dng)
        return "dng";
    if (std::strncmp(walk.make, "NIKON", 5) == 0)
        return "nef";
    if (std::strncmp(walk.make, "SONY", 4) == 0)
        return "arw";
    return "tif";
}

found_file measure(reader& r)
{
    tiff_walk walk(r, r.u8(0) == 'M');
    std::vector<uint64_t> pending{walk.u32(4)};
    std::vector<uint64_t> seen;
    while (!pending.empty()) {
        const uint64_t at = pending.back();
        pending.pop_back();
        if (std::find(seen.begin(), seen.end(), at) != seen.end())
            continue;
        // A 65th distinct directory, an offset inside the header or a broken directory rejects the
        // whole file.
        if (seen.size() == max_directories || at < 8 || !walk.directory(at, pending))
            return {};
        seen.push_back(at);
    }
    // The size is the farthest byte any directory reached, and it must lie wholly in the readable
    // data.
    return walk.images && r.has(0, walk.end) ? found_file{walk.end, kind_of(r, walk)} : found_file{};
}

constexpr const char* extensions[] = {"tif", "cr2", "dng", "nef", "arw"};

} // namespace

extern const carver tif_carver{"tif", "IM", extensions, header, measure, nullptr, 2ULL << 30};

} // namespace libcarve
