// HTML: text from the doctype or the html tag up to the closing html tag,
// or, without one, to where the text ends.
#include "libcarve/carver.h"
#include "libcarve/text_walk.h"

#include <string_view>

namespace libcarve {

namespace {

char ascii_lower(uint8_t c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool starts_with_nocase(const uint8_t* p, size_t n, std::string_view word)
{
    if (n < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (ascii_lower(p[i]) != word[i])
            return false;
    return true;
}

// Offset of the markup after an optional byte-order mark.
size_t markup_start(const uint8_t* p, size_t n)
{
    return n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
}

bool header(const uint8_t* p, size_t n)
{
    const size_t at = markup_start(p, n);
    return starts_with_nocase(p + at, n - at, "<!doctype html") ||
           starts_with_nocase(p + at, n - at, "<html");
}

// The end of a closing html tag at `at` ("</html>", any case, white space
// before the '>'), or 0.
uint64_t closing_tag_end(reader& r, uint64_t at)
{
    static constexpr std::string_view close = "</html";
    static constexpr uint64_t max_space = 16;
    uint8_t tag[close.size()];
    if (!r.has(at, sizeof tag) || !r.bytes(at, tag, sizeof tag) || !starts_with_nocase(tag, sizeof tag, close))
        return 0;
    for (uint64_t i = sizeof tag; i <= sizeof tag + max_space && r.has(at + i, 1); ++i) {
        const uint8_t c = r.u8(at + i);
        if (c == '>')
            return at + i + 1;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return 0;
    }
    return 0;
}

found_file measure(reader& r)
{
    static constexpr stop_bytes tag_start{"<"};
    uint64_t at = 0;
    for (;; ++at) {
        const uint64_t tag = tag_start.next(r, at);
        if (tag == reader::npos)
            break;
        at = tag;
        if (const uint64_t end = closing_tag_end(r, at))
            return {after_line_end(r, end), "html"};
    }
    // A page without its closing tag ends with its text.
    const uint64_t end = text_file_end(r, at);
    return end == reader::npos ? found_file{} : found_file{end, "html"};
}

constexpr const char* extensions[] = {"html"};

} // namespace

extern const carver html_carver{"html", "<\xEF", extensions, header, measure, nullptr, 64ULL << 20};

} // namespace libcarve
