#include "recovery/fat/short_name.h"

#include "recovery/fat/code_page.h"
#include "recovery/fat/fat_internal.h"

#include <cstring>

namespace {

constexpr unsigned base_width = 8;
constexpr unsigned extension_width = 3;

bool needs_replacing(char16_t c)
{
    return c == u'+' || c == u',' || c == u';' || c == u'=' || c == u'[' || c == u']';
}

bool is_dropped(char16_t c)
{
    return c == u' ' || c == u'.';
}

// A character as a short name stores it: one or two GBK bytes, upper case;
// one it cannot hold becomes '_' and makes the name lossy.
struct oem_char {
    uint8_t bytes[2] = {};
    unsigned size = 1;
    bool lossy = false;
};

oem_char to_oem(char16_t c)
{
    oem_char oem;
    if (c >= 0x80) {
        const uint16_t code = unicode_to_gbk(upper_case(c));
        if (code > 0xFF) {
            oem.bytes[0] = uint8_t(code >> 8);
            oem.bytes[1] = uint8_t(code);
            oem.size = 2;
        } else {
            oem.bytes[0] = code ? uint8_t(code) : uint8_t('_');
            oem.lossy = !code;
        }
    } else if (needs_replacing(c)) {
        oem.bytes[0] = '_';
        oem.lossy = true;
    } else {
        oem.bytes[0] = uint8_t(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
    }
    return oem;
}

// Fills the `width` bytes of `field` from [begin, end). Spaces and dots are
// left out, and the first character that does not fit ends the field; both
// make the name lossy, as does a character turned into '_'.
bool fill_field(const char16_t* begin, const char16_t* end, uint8_t* field, unsigned width)
{
    bool lossy = false;
    unsigned used = 0;
    for (const char16_t* c = begin; c != end; ++c) {
        if (is_dropped(*c)) {
            lossy = true;
            continue;
        }
        const oem_char oem = to_oem(*c);
        if (used + oem.size > width)
            return true;
        std::memcpy(field + used, oem.bytes, oem.size);
        used += oem.size;
        lossy = lossy || oem.lossy;
    }
    return lossy;
}

} // namespace

void make_short_name(const char16_t* segment, unsigned length, uint8_t* sfn)
{
    std::memset(sfn, ' ', 11);
    const char16_t* end = segment + length;
    const char16_t* first = segment;
    while (first != end && is_dropped(*first))
        ++first;
    const char16_t* dot = end; // the last one starts the extension
    for (const char16_t* c = first; c != end; ++c)
        if (*c == u'.')
            dot = c;

    bool lossy = first != segment;
    lossy = fill_field(first, dot, sfn, base_width) || lossy;
    if (dot != end)
        lossy = fill_field(dot + 1, end, sfn + base_width, extension_width) || lossy;
    if (sfn[0] == deleted_mark)
        sfn[0] = 0x05;
    sfn[11] = lossy ? name_lossy : 0;
}

bool may_begin_short_name(uint8_t byte)
{
    if (byte == 0x05)
        return true;
    if (byte <= ' ' || byte == 0x7F || byte == deleted_mark || (byte >= 'a' && byte <= 'z'))
        return false;
    return std::strchr("\"*+,./:;<=>?[\\]|", byte) == nullptr;
}
