// PostScript and EPS: text from "%!PS-Adobe" to the last "%%EOF" of its
// text run that no embedded document holds. An EPS
// with the DOS binary header gives the offsets and lengths of its
// PostScript, metafile and TIFF parts; the file ends with the last of them.
#include "libcarve/carver.h"
#include "libcarve/text_walk.h"
#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace libcarve {

namespace {

constexpr std::string_view adobe = "%!PS-Adobe-";
constexpr std::string_view eof = "%%EOF";
constexpr uint8_t dos_magic[] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr uint32_t dos_header = 30;

bool header(const uint8_t* p, size_t n)
{
    if (n >= dos_header && std::memcmp(p, dos_magic, 4) == 0)
        return platform::le32(p + 4) >= dos_header;
    return n >= adobe.size() && std::memcmp(p, adobe.data(), adobe.size()) == 0;
}

// The end of the PostScript text at `at`: after its last "%%EOF" outside
// the documents it embeds, within its text run; 0 without one.
uint64_t text_document_end(reader& r, uint64_t at)
{
    static constexpr stop_bytes comment{"%"};
    int depth = 0;
    uint64_t last = reader::npos;
    for (uint64_t p = at;; ++p) {
        p = comment.next(r, p);
        if (p == reader::npos)
            break;
        if (r.equals(p, "%%BeginDocument"))
            ++depth;
        else if (r.equals(p, "%%EndDocument"))
            depth = std::max(depth - 1, 0);
        else if (depth == 0 && r.equals(p, eof))
            last = p;
    }
    return last == reader::npos ? 0 : after_line_end(r, last + eof.size());
}

bool is_eps(reader& r, uint64_t at)
{
    const uint64_t line_end = r.find(at, "\n", at + 128);
    return r.find(at, "EPSF", line_end == reader::npos ? at + 128 : line_end) != reader::npos;
}

found_file dos_eps(reader& r)
{
    const uint64_t ps_at = r.le32(4), ps_length = r.le32(8);
    if (!r || !r.equals(ps_at, adobe) || text_document_end(r, ps_at) > ps_at + ps_length)
        return {};
    uint64_t end = ps_at + ps_length;
    for (uint64_t part : {12, 20}) {
        const uint64_t at = r.le32(part), length = r.le32(part + 4);
        if (at == 0 && length == 0)
            continue;
        if (at < dos_header || length == 0)
            return {};
        end = std::max(end, at + length);
    }
    return r && r.has(0, end) ? found_file{end, "eps"} : found_file{};
}

found_file measure(reader& r)
{
    if (r.equals(0, std::string_view(reinterpret_cast<const char*>(dos_magic), 4)))
        return dos_eps(r);
    const uint64_t end = text_document_end(r, 0);
    if (end == 0)
        return {};
    return {end, is_eps(r, 0) ? "eps" : "ps"};
}

constexpr const char* extensions[] = {"ps", "eps"};

} // namespace

extern const carver ps_carver{"ps", "%\xC5", extensions, header, measure, nullptr, 256ULL << 20};

} // namespace libcarve
