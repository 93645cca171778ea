// E-mail (eml) and mailboxes (mbox): a header block of "Name: value" fields
// and their continuation lines up to an empty line, holding a sender or a
// delivery field; then the body, to where the text ends (a mailbox's next
// messages with it).
#include "libcarve/carver.h"
#include "libcarve/text_walk.h"

#include <cstring>
#include <string_view>

namespace libcarve {

namespace {

constexpr std::string_view envelope = "From ";
constexpr std::string_view first_fields[] = {"Return-Path:", "Received:", "From:", "Delivered-To:"};

bool starts_with(const uint8_t* p, size_t n, std::string_view text)
{
    return n >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
}

bool header(const uint8_t* p, size_t n)
{
    if (starts_with(p, n, envelope))
        return true;
    for (std::string_view field : first_fields)
        if (starts_with(p, n, field))
            return true;
    return false;
}

constexpr uint64_t max_line = 4096;
constexpr int max_header_lines = 2000;
constexpr int min_fields = 3;

// A field's name: printable characters other than the colon, then a colon.
bool is_field(const uint8_t* line, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == ':')
            return i > 0;
        if (line[i] <= ' ' || line[i] > '~')
            return false;
    }
    return false;
}

// The end of the header block (after its empty line), or npos.
uint64_t header_end(reader& r, uint64_t at)
{
    int fields = 0;
    for (int i = 0; i < max_header_lines; ++i) {
        const uint64_t line_end = r.find(at, "\n", at + max_line);
        if (line_end == reader::npos)
            return reader::npos;
        uint8_t line[max_line];
        const size_t length = size_t(line_end - at);
        if (!r.bytes(at, line, length))
            return reader::npos;
        const size_t text = length > 0 && line[length - 1] == '\r' ? length - 1 : length;
        at = line_end + 1;
        if (text == 0)
            return fields >= min_fields ? at : reader::npos;
        if (line[0] == ' ' || line[0] == '\t') {
            if (fields == 0)
                return reader::npos;
        } else if (is_field(line, text)) {
            ++fields;
        } else {
            return reader::npos;
        }
        for (size_t c = 0; c < text; ++c)
            if (!is_text_byte(line[c]))
                return reader::npos;
    }
    return reader::npos;
}

found_file measure(reader& r)
{
    const bool mailbox = r.equals(0, envelope);
    uint64_t at = 0;
    if (mailbox) {
        at = r.find(0, "\n", max_line);
        if (at == reader::npos)
            return {};
        ++at;
    }
    const uint64_t body = header_end(r, at);
    if (body == reader::npos)
        return {};
    const uint64_t end = text_file_end(r, body);
    return end == reader::npos ? found_file{} : found_file{end, mailbox ? "mbox" : "eml"};
}

constexpr const char* extensions[] = {"eml", "mbox"};

} // namespace

extern const carver eml_carver{"eml", "FRD", extensions, header, measure, nullptr, 1ULL << 30};

} // namespace libcarve
