#include "recovery/fat/entry_names.h"

#include "recovery/fat/code_page.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>

namespace {

// Stores the units of one long-name part at its place in `name`. Name units
// fill positions 0-254; the terminator may take position 255.
bool store_long_name_part(char16_t* name, const uint8_t* entry)
{
    const unsigned sequence = entry[0] & 0x3F;
    char16_t units[long_name_part_units];
    unsigned length = 0;
    if (sequence == 0 || !read_long_name_part(entry, units, length))
        return false;
    const unsigned position = (sequence - 1) * long_name_part_units;
    if (position + length >= long_name_capacity)
        return false;
    std::copy(units, units + length, name + position);
    if (length < long_name_part_units || (entry[0] & long_name_last))
        name[position + length] = 0;
    return true;
}

// A short name that decodes to nothing (its name and extension both begin
// with a space): damage, skipped, since an empty name marks the directory's end.
bool has_no_name(const uint8_t* entry)
{
    return entry[0] == ' ' && entry[8] == ' ';
}

bool is_lead_byte(uint8_t c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool is_trail_byte(uint8_t c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE);
}

// Decodes bytes [first, last] of a short name, stopping at a space.
unsigned decode_short_part(const uint8_t* entry, unsigned first, unsigned last, bool lower,
                           char16_t* out)
{
    unsigned n = 0;
    for (unsigned i = first; i <= last; ++i) {
        uint16_t code = entry[i];
        if (code == ' ')
            break;
        if (i == 0 && code == 0x05)
            code = deleted_mark;
        if (is_lead_byte(uint8_t(code)) && i != last && is_trail_byte(entry[i + 1])) {
            code = uint16_t(code << 8 | entry[++i]);
        } else if (lower && code >= 'A' && code <= 'Z') {
            code = uint16_t(code + ('a' - 'A'));
        }
        const char16_t ch = gbk_to_unicode(code);
        out[n++] = ch ? ch : u'?';
    }
    return n;
}

} // namespace

bool read_long_name_part(const uint8_t* entry, char16_t* units, unsigned& length)
{
    length = 0;
    bool ended = false;
    for (unsigned offset : long_name_offsets) {
        const char16_t unit = platform::le16(entry + offset);
        if (ended) {
            if (unit != 0xFFFF)
                return false;
        } else if (unit == 0) {
            ended = true;
        } else {
            units[length++] = unit;
        }
    }
    return true;
}

uint8_t short_name_checksum(const uint8_t* name)
{
    uint8_t sum = 0;
    for (unsigned i = 0; i < 11; ++i)
        sum = uint8_t(((sum >> 1) | (sum << 7)) + name[i]);
    return sum;
}

entry_names::slot entry_names::take(const uint8_t* e)
{
    uint8_t c = e[0];
    if (c == 0)
        return slot::end;
    const uint8_t a = e[11] & 0x7F;
    deleted_ = c == deleted_mark;
    if (c == '.' || ((a & fat_attr_volume_label) && a != fat_attr_long_name) ||
        (a != fat_attr_long_name && has_no_name(e))) {
        lose_run();
        return slot::other;
    }
    if (a == fat_attr_long_name && deleted_) {
        sequence_ = 0xFF;
        deleted_name_.add_slot(e);
        return slot::other;
    }
    if (a == fat_attr_long_name) {
        deleted_name_.clear();
        if (c & long_name_last) {
            checksum_ = e[13];
            c &= uint8_t(~long_name_last);
            sequence_ = c;
        }
        const bool follows = c == sequence_ && e[13] == checksum_ && store_long_name_part(long_name_, e);
        sequence_ = follows ? uint8_t(sequence_ - 1) : 0xFF;
        return slot::other;
    }
    if (deleted_)
        named_ = deleted_name_.take(e, long_name_) != 0;
    else
        named_ = sequence_ == 0 && short_name_checksum(e) == checksum_;
    lose_run();
    return slot::short_entry;
}

void entry_names::lose_run()
{
    sequence_ = 0xFF;
    deleted_name_.clear();
}

unsigned short_name_text(const uint8_t* e, bool deleted, char16_t* out)
{
    unsigned n = 0;
    // A deleted entry's first byte is the deletion mark, not a character
    // of its name: it stands alone for the lost one, never leads a pair.
    if (deleted)
        out[n++] = u'?';
    n += decode_short_part(e, n, 7, e[12] & 0x08, out + n);
    if (e[8] != ' ') {
        out[n++] = u'.';
        n += decode_short_part(e, 8, 10, e[12] & 0x10, out + n);
    }
    return n;
}
