// HEIF images (heic, avif): an ISO base media file whose brand names an
// image format; its top-level boxes walked as a movie's are, and it needs
// its "meta" box (the item list) and its "mdat" box (the coded images).
#include "libcarve/box_walk.h"
#include "libcarve/carver.h"
#include "platform/bytes/big_endian.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr const char* image_brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"};

bool is_image_brand(const uint8_t* brand)
{
    for (const char* known : image_brands)
        if (std::memcmp(brand, known, 4) == 0)
            return true;
    return false;
}

bool header(const uint8_t* p, size_t n)
{
    if (n < 16 || std::memcmp(p + 4, "ftyp", 4) != 0)
        return false;
    const uint32_t size = platform::be32(p);
    return size >= 16 && size <= 512 && size % 4 == 0 && is_image_brand(p + 8);
}

// AV1 images name "avif" as their major brand, or among the compatible ones
// behind the general "mif1".
const char* kind_of(reader& r)
{
    const uint64_t brands_end = r.be32(0);
    for (uint64_t at = 8; at + 4 <= brands_end; at += at == 8 ? 8 : 4)
        if (r.equals(at, "avif") || r.equals(at, "avis"))
            return "avif";
    return "heic";
}

found_file measure(reader& r)
{
    const box_run boxes = walk_top_level_boxes(r);
    if (!boxes.meta || !boxes.mdat || !r)
        return {};
    return {boxes.end, kind_of(r), size_proof::claimed};
}

constexpr const char* extensions[] = {"heic", "avif"};

} // namespace

extern const carver heif_carver{"heif", std::string_view("\0", 1), extensions, header, measure, nullptr,
                                1ULL << 30};

} // namespace libcarve
