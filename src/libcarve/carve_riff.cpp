// RIFF (wav, avi, webp): the size in the RIFF header, believed when the
// chunks inside walk to it; an AVI's extension chunks (AVIX) follow it.
#include "libcarve/carver.h"
#include "libcarve/chunk_walk.h"

#include <cstring>

namespace libcarve {

namespace {

// Maps the form type at offset 8 to an extension; null for forms not carved, which header treats
// as no match.
const char* form_extension(const uint8_t* form)
{
    if (std::memcmp(form, "WAVE", 4) == 0)
        return "wav";
    if (std::memcmp(form, "AVI ", 4) == 0)
        return "avi";
    if (std::memcmp(form, "WEBP", 4) == 0)
        return "webp";
    return nullptr;
}

bool header(const uint8_t* p, size_t n)
{
    return n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && form_extension(p + 8);
}

found_file measure(reader& r)
{
    uint8_t form[4];
    r.bytes(8, form, 4);
    const char* extension = form_extension(form);
    if (!extension)
        return {};
    // The size at 4 counts bytes after it: 36 gives an end of 44.
    const uint64_t end = 8 + uint64_t(r.le32(4));
    // A wav must hold a "fmt " chunk and an avi a "LIST" chunk; webp requires none.
    const char* required = std::strcmp(extension, "wav") == 0 ? "fmt " :
                           std::strcmp(extension, "avi") == 0 ? "LIST" : nullptr;
    // Past the 12-byte header, at least one 8-byte chunk header must fit.
    if (!r || end < 12 + 8 || !r.has(0, end) || !chunks_fit(r, 12, end, required, false))
        return {};
    uint64_t size = end;
    if (std::strcmp(extension, "avi") == 0) {
        // Each AVIX piece is a full RIFF of 8 + its size bytes; the first one that does not fit
        // stops the walk and keeps the end before it.
        while (r.equals(size, "RIFF") && r.equals(size + 8, "AVIX")) {
            const uint64_t next = size + 8 + uint64_t(r.le32(size + 4));
            if (!r || !r.has(0, next))
                break;
            size = next;
        }
    }
    // Claimed: the header's size field, and the AVIX ones, give the size.
    return {size, extension, size_proof::claimed};
}

constexpr const char* extensions[] = {"wav", "avi", "webp"};

} // namespace

extern const carver riff_carver{"riff", "R", extensions, header, measure, nullptr, 16ULL << 30};

} // namespace libcarve
