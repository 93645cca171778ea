// PNG: chunks from IHDR to IEND; the header chunk's checksum proves the start.
#include "libcarve/carver.h"
#include "libcarve/checksums.h"

namespace libcarve {

namespace {

// The eight signature bytes every PNG starts with; header also needs the first chunk's type "IHDR"
// at offset 12.
constexpr std::string_view signature{"\x89PNG\r\n\x1A\n", 8};

bool header(const uint8_t* p, size_t n)
{
    return n >= 16 && std::string_view(reinterpret_cast<const char*>(p), 8) == signature &&
           std::string_view(reinterpret_cast<const char*>(p + 12), 4) == "IHDR";
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

found_file measure(reader& r)
{
    uint8_t ihdr[17];
    // IHDR's data must be 13 bytes; its CRC covers the type and data, 4 + 13 = 17 bytes from
    // offset 12, and is stored right after them at 12 + 17 = 29.
    if (r.be32(8) != 13 || !r.bytes(12, ihdr, sizeof ihdr) || crc32(ihdr, 17) != r.be32(29))
        return {};
    uint64_t at = 8;
    for (;;) {
        const uint32_t length = r.be32(at);
        uint8_t type[4];
        r.bytes(at + 4, type, 4);
        if (!r || length > 0x7FFFFFFF)
            return {};
        for (uint8_t c : type)
            if (!is_letter(c))
                return {};
        // A chunk is length, type, data and CRC, so 12 + length bytes; IHDR at 8 with length 13
        // moves `at` to 33.
        at += 12 + uint64_t(length);
        // IEND must be empty, so its CRC, the one at `at - 4`, is a fixed value over the type
        // alone.
        if (std::string_view(reinterpret_cast<char*>(type), 4) == "IEND")
            return length == 0 && r.be32(at - 4) == 0xAE426082 && r ? found_file{at, "png", size_proof::proven}
                                                                     : found_file{};
        // Stop unless the next chunk's length, type and CRC fit.
        if (!r.has(at, 12))
            return {};
    }
}

constexpr const char* extensions[] = {"png"};

} // namespace

extern const carver png_carver{"png", "\x89", extensions, header, measure, nullptr, 1ULL << 30};

} // namespace libcarve
