/*
 * Finds a PDF's title from its first and last bytes. The last /Info reference in the tail gives an
 * object number, whose body is sought in the tail, then the head. Its /Title string, literal or
 * hex, is unescaped, decoded from UTF-16BE or single bytes, and trimmed.
 */
#include "recovery/names/metadata_fields.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace names {

namespace {

using bytes_view = std::string_view;

bytes_view text_of(std::span<const uint8_t> bytes)
{
    return bytes_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

size_t skip_space(bytes_view text, size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// The decimal number at `at`, moving past it; nothing when there is none.
std::optional<uint64_t> number(bytes_view text, size_t& at)
{
    const size_t start = at;
    uint64_t value = 0;
    // At most ten digits are read, so the value stays below 10^10 and cannot overflow.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 10)
        value = value * 10 + uint64_t(text[at++] - '0');
    return at > start ? std::optional<uint64_t>(value) : std::nullopt;
}

// The object number of the last "/Info N G R" in the trailer's text.
std::optional<uint64_t> info_object(bytes_view tail)
{
    // The last /Info is taken, the one nearest the file's end.
    const size_t key = tail.rfind("/Info");
    if (key == bytes_view::npos)
        return std::nullopt;
    size_t at = skip_space(tail, key + 5);
    const std::optional<uint64_t> object = number(tail, at);
    at = skip_space(tail, at);
    // The generation number must be present, though its value is not checked; only an R after it
    // makes a reference.
    if (!object || !number(tail, at))
        return std::nullopt;
    at = skip_space(tail, at);
    return at < tail.size() && tail[at] == 'R' ? object : std::nullopt;
}

// The body of object `object`: from "N 0 obj" to its "endobj".
std::optional<bytes_view> object_body(bytes_view text, uint64_t object)
{
    // Only generation 0 objects are found.
    const std::string start = std::to_string(object) + " 0 obj";
    for (size_t at = text.find(start); at != bytes_view::npos; at = text.find(start, at + 1)) {
        // A digit before a match means a longer number: searching "3 0 obj" also finds it inside
        // "13 0 obj".
        if (at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])))
            continue;
        const size_t end = text.find("endobj", at);
        if (end != bytes_view::npos)
            return text.substr(at + start.size(), end - at - start.size());
    }
    return std::nullopt;
}

// A literal string "(...)" at `at`: its bytes, escapes undone, nested
// parentheses kept.
std::optional<std::string> literal_string(bytes_view text, size_t at)
{
    std::string out;
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            // Up to three octal digits make one byte: "\101" gives 65.
            if (e >= '0' && e <= '7') {
                int value = 0;
                for (int k = 0; k < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++k, ++i)
                    value = value * 8 + (text[i] - '0');
                // The digit loop stops one past the last digit; stepping back lets the outer ++i
                // land there.
                --i;
                out += char(value);
            } else {
                const char* from = "nrtbf";
                const char* to = "\n\r\t\b\f";
                const char* found = std::strchr(from, e);
                // found && e keeps a NUL after the backslash from matching the terminator strchr
                // also finds; any other escaped character, such as a parenthesis or backslash,
                // stands for itself.
                out += found && e ? to[found - from] : e;
            }
            continue;
        }
        // The opening parenthesis is not kept; nested ones are, until depth falls back to 0.
        if (c == '(' && depth++ == 0)
            continue;
        if (c == ')' && --depth == 0)
            return out;
        out += c;
    }
    // An unclosed string gives nothing.
    return std::nullopt;
}

// Reads "<4869>" as "Hi": whitespace is skipped, any non-hex character fails, and an odd last
// digit is dropped at '>'.
std::optional<std::string> hex_string(bytes_view text, size_t at)
{
    std::string out;
    int high = -1;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '>')
            return out;
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        const int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = value;
        } else {
            out += char(high << 4 | value);
            high = -1;
        }
    }
    return std::nullopt;
}

// A text string: UTF-16 after its byte-order mark, else one byte a
// character (PDFDocEncoding is Latin-1 where titles use it).
std::u16string decode(const std::string& bytes)
{
    std::u16string out;
    // FE FF opens UTF-16BE; an odd last byte is dropped.
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(char16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])));
    } else {
        for (const char c : bytes)
            out.push_back(char16_t(uint8_t(c)));
    }
    return out;
}

} // namespace

std::optional<std::u16string> pdf_title(std::span<const uint8_t> head, std::span<const uint8_t> tail)
{
    const std::optional<uint64_t> info = info_object(text_of(tail));
    if (!info)
        return std::nullopt;
    std::optional<bytes_view> body = object_body(text_of(tail), *info);
    if (!body)
        body = object_body(text_of(head), *info);
    if (!body)
        return std::nullopt;
    const size_t key = body->find("/Title");
    if (key == bytes_view::npos)
        return std::nullopt;
    // key + 6 skips "/Title" itself.
    const size_t at = skip_space(*body, key + 6);
    const std::optional<std::string> raw = at < body->size() && (*body)[at] == '(' ? literal_string(*body, at)
                                           : at < body->size() && (*body)[at] == '<' ? hex_string(*body, at)
                                                                                      : std::nullopt;
    if (!raw)
        return std::nullopt;
    std::u16string title = decode(*raw);
    // Control characters become spaces; a title of spaces only gives nothing.
    std::replace_if(title.begin(), title.end(), [](char16_t c) { return c < 0x20; }, u' ');
    const size_t first = title.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return std::nullopt;
    return title.substr(first, title.find_last_not_of(u' ') - first + 1);
}

} // namespace names
