/*
 * Decides whether a sector's bytes look like FAT directory entries. holds_directory_entries walks
 * the 32-byte slots up to the first zero byte that marks the end, and fails the sector at the
 * first slot that breaks a rule. A slot whose low six attribute bits equal the long-name value
 * goes to valid_long_name_slot; any other slot goes to valid_short_entry. Short entries are
 * checked for reserved bits, dates and times, directory size, dot names and name bytes; long-name
 * slots for fixed fields, sequence byte and the padding after their name.
 */
#include "recovery/fat/directory_sector.h"

#include "recovery/fat/fat_internal.h"

#include "platform/bytes/little_endian.h"

#include <cstring>

namespace {

// A byte of a stored short name after its first: what file systems write,
// padded with spaces at the end. Lower case is never stored.
bool short_name_byte(uint8_t b)
{
    if (b >= 0x80)
        return true; // a code page's character
    if (b < 0x21 || b == 0x7F || (b >= 'a' && b <= 'z'))
        return false;
    return std::strchr("\"*+,./:;<=>?[\\]|", b) == nullptr;
}

// The name part [first, last] of a short name: characters, then only spaces.
bool padded_name(const uint8_t* e, unsigned first, unsigned last)
{
    bool padding = false;
    for (unsigned i = first; i <= last; ++i) {
        if (e[i] == ' ')
            padding = true;
        else if (padding || !short_name_byte(e[i]))
            return false;
    }
    return true;
}

bool valid_date(uint16_t date)
{
    // Bits 5-8 hold the month and bits 0-4 the day; 0x0021 gives month 1, day 1. The year is not
    // checked, and neither is the day against the month. A date of 0 passes as never set.
    const unsigned month = (date >> 5) & 15, day = date & 31;
    return date == 0 || (month >= 1 && month <= 12 && day >= 1);
}

bool valid_time(uint16_t time)
{
    // Hours sit in bits 11-15, minutes in bits 5-10, and two-second units in bits 0-4, so the last
    // field stops at 29 (58 seconds).
    return (time >> 11) < 24 && ((time >> 5) & 63) < 60 && (time & 31) < 30;
}

bool valid_short_entry(const uint8_t* e)
{
    const uint8_t attributes = e[11];
    // The top two attribute bits must be clear. Byte 12 may hold only the two case flags, 0x08 and
    // 0x10.
    if ((attributes & 0xC0) || (e[12] & ~0x18))
        return false;
    // The fields at 16, 24 and 18 are the creation, write and access dates; the one at 22 is the
    // write time.
    if (!valid_date(platform::le16(e + 16)) || !valid_date(platform::le16(e + 24)) ||
        !valid_date(platform::le16(e + 18)) || !valid_time(platform::le16(e + 22)))
        return false;
    if ((attributes & fat_attr_directory) && platform::le32(e + 28) != 0)
        return false;
    // Dot names are matched on all 11 bytes before the name rules, which reject '.'.
    if (is_dot(e) || is_dotdot(e))
        return (attributes & fat_attr_directory) != 0;
    const uint8_t first = e[0];
    // The first byte may also be the deletion mark, or 0x05, which stands for it. A leading space
    // is never a name.
    if (first != deleted_mark && first != 0x05 && (first == ' ' || !short_name_byte(first)))
        return false;
    return padded_name(e, 1, 7) && padded_name(e, 8, 10);
}

bool valid_long_name_slot(const uint8_t* e)
{
    if ((e[11] & 0x3F) != fat_attr_long_name || e[12] != 0 || platform::le16(e + 26) != 0)
        return false;
    const uint8_t sequence = e[0];
    // A deleted slot's sequence byte is the deletion mark, so only live ones are checked: the
    // last-part flag and a number from 1 to 20, and no other bits.
    if (sequence != deleted_mark && ((sequence & ~(long_name_last | 0x1F)) || (sequence & 0x1F) == 0 ||
                                     (sequence & 0x1F) > 20))
        return false;
    char16_t units[long_name_part_units];
    unsigned length = 0;
    // Fails when any unit after a part's NUL is not 0xFFFF.
    return read_long_name_part(e, units, length);
}

} // namespace

bool is_dot(const uint8_t* e)
{
    return std::memcmp(e, ".          ", 11) == 0;
}

bool is_dotdot(const uint8_t* e)
{
    return std::memcmp(e, "..         ", 11) == 0;
}

bool holds_directory_entries(const uint8_t* sector, size_t length)
{
    // An all-zero sector would otherwise pass with no slot checked.
    if (sector[0] == 0)
        return false;
    for (size_t at = 0; at < length && sector[at] != 0; at += dir_entry_size) {
        const uint8_t* e = sector + at;
        if ((e[11] & 0x3F) == fat_attr_long_name ? !valid_long_name_slot(e) : !valid_short_entry(e))
            return false;
    }
    return true;
}
