#include "recovery/fat/short_name.h"

#include "recovery/fat/code_page.h"
#include "recovery/fat/fat_internal.h"

#include <cstring>

namespace {

bool needs_replacing(char16_t c)
{
    return c == u'+' || c == u',' || c == u';' || c == u'=' || c == u'[' || c == u']';
}

} // namespace

void make_short_name(const char16_t* segment, unsigned length, uint8_t* sfn)
{
    std::memset(sfn, ' ', 11);
    uint8_t flags = 0;
    unsigned first = 0;
    while (first < length && (segment[first] == u' ' || segment[first] == u'.'))
        ++first;
    if (first)
        flags |= name_lossy;
    unsigned dot = length;
    for (unsigned k = first; k < length; ++k)
        if (segment[k] == u'.')
            dot = k;

    unsigned i = 0;
    unsigned limit = 8;
    for (unsigned k = first; k < length; ++k) {
        if (k == dot) {
            i = 8;
            limit = 11;
            continue;
        }
        char16_t w = segment[k];
        if (w == u' ' || w == u'.') {
            flags |= name_lossy;
            continue;
        }
        if (i >= limit) {
            flags |= name_lossy;
            if (limit == 11 || dot == length)
                break;
            k = dot - 1; // the rest of the name part does not fit
            continue;
        }
        if (w >= 0x80) {
            const uint16_t code = unicode_to_gbk(upper_case(w));
            if (code > 0xFF) {
                if (i + 2 > limit) {
                    flags |= name_lossy;
                    i = limit;
                    continue;
                }
                sfn[i++] = uint8_t(code >> 8);
                sfn[i++] = uint8_t(code);
                continue;
            }
            if (!code)
                flags |= name_lossy;
            w = code ? code : u'_';
        } else if (needs_replacing(w)) {
            w = u'_';
            flags |= name_lossy;
        } else if (w >= u'a' && w <= u'z') {
            w = char16_t(w - (u'a' - u'A'));
        }
        sfn[i++] = uint8_t(w);
    }
    if (sfn[0] == deleted_mark)
        sfn[0] = 0x05;
    sfn[11] = flags;
}

