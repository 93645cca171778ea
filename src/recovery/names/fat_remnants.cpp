#include "recovery/names/fat_remnants.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace names {

namespace {

constexpr size_t sector_bytes = 512;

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
    const unsigned month = (date >> 5) & 15, day = date & 31;
    return date == 0 || (month >= 1 && month <= 12 && day >= 1);
}

bool valid_time(uint16_t time)
{
    return (time >> 11) < 24 && ((time >> 5) & 63) < 60 && (time & 31) < 30;
}

bool is_dot(const uint8_t* e) { return std::memcmp(e, ".          ", 11) == 0; }
bool is_dotdot(const uint8_t* e) { return std::memcmp(e, "..         ", 11) == 0; }

bool valid_short_entry(const uint8_t* e)
{
    const uint8_t attributes = e[11];
    if ((attributes & 0xC0) || (e[12] & ~0x18))
        return false;
    if (!valid_date(platform::le16(e + 16)) || !valid_date(platform::le16(e + 24)) ||
        !valid_date(platform::le16(e + 18)) || !valid_time(platform::le16(e + 22)))
        return false;
    if ((attributes & fat_attr_directory) && platform::le32(e + 28) != 0)
        return false;
    if (is_dot(e) || is_dotdot(e))
        return (attributes & fat_attr_directory) != 0;
    const uint8_t first = e[0];
    if (first != deleted_mark && first != 0x05 && (first == ' ' || !short_name_byte(first)))
        return false;
    return padded_name(e, 1, 7) && padded_name(e, 8, 10);
}

bool valid_long_name_slot(const uint8_t* e)
{
    if ((e[11] & 0x3F) != fat_attr_long_name || e[12] != 0 || platform::le16(e + 26) != 0)
        return false;
    const uint8_t sequence = e[0];
    if (sequence != deleted_mark && ((sequence & ~(long_name_last | 0x1F)) || (sequence & 0x1F) == 0 ||
                                     (sequence & 0x1F) > 20))
        return false;
    char16_t units[long_name_part_units];
    unsigned length = 0;
    return read_long_name_part(e, units, length);
}

uint32_t first_cluster(const uint8_t* e)
{
    return uint32_t(platform::le16(e + 20)) << 16 | platform::le16(e + 26);
}

} // namespace

bool holds_fat_entries(const uint8_t* sector)
{
    if (sector[0] == 0)
        return false;
    for (size_t at = 0; at < sector_bytes && sector[at] != 0; at += dir_entry_size) {
        const uint8_t* e = sector + at;
        if ((e[11] & 0x3F) == fat_attr_long_name ? !valid_long_name_slot(e) : !valid_short_entry(e))
            return false;
    }
    return true;
}

void fat_remnants::look(uint64_t offset, const uint8_t* data, size_t length)
{
    for (size_t at = 0; at + sector_bytes <= length; at += sector_bytes) {
        const uint8_t* sector = data + at;
        // The bytes come from the device, not the cache: ask for those ahead.
        __builtin_prefetch(data + std::min(at + 16 * sector_bytes, length - 1));
        // The cheapest tests first: most sectors are content or empty.
        if (sector[0] == 0 || (sector[11] & 0xC0) || !holds_fat_entries(sector))
            continue;
        // A directory's next cluster may lie anywhere: a long name begun at
        // the end of one goes on in the next directory sector found.
        if (offset + at != run_end_)
            names_.lose_deleted_run();
        take_sector(offset + at, sector);
        run_end_ = offset + at + sector_bytes;
    }
}

void fat_remnants::take_sector(uint64_t offset, const uint8_t* sector)
{
    for (size_t at = 0; at < sector_bytes; at += dir_entry_size) {
        const uint8_t* e = sector + at;
        if (e[0] == 0) {
            names_.lose_run();
            return;
        }
        if (is_dot(e) || is_dotdot(e)) {
            remnant dot;
            dot.position = offset + at;
            dot.first = first_cluster(e);
            dot.flags = uint8_t(remnant_directory | (is_dot(e) ? remnant_dot : remnant_dotdot));
            index_.add(dot, {});
        }
        if (names_.take(e) == entry_names::slot::short_entry)
            take_short_entry(offset + at, e);
    }
}

void fat_remnants::take_short_entry(uint64_t position, const uint8_t* e)
{
    remnant entry;
    entry.position = position;
    entry.first = first_cluster(e);
    entry.size = platform::le32(e + 28);
    entry.modified = clock_.seconds(platform::le16(e + 24), platform::le16(e + 22));
    entry.created = clock_.seconds(platform::le16(e + 16), platform::le16(e + 14));
    entry.accessed = clock_.seconds(platform::le16(e + 18), 0);
    entry.flags = uint8_t(((e[11] & fat_attr_directory) ? remnant_directory : 0) |
                          (names_.deleted() ? remnant_deleted : 0));
    if (names_.named()) {
        size_t length = 0;
        while (length < long_name_capacity && long_name_[length])
            ++length;
        index_.add(entry, std::u16string_view(long_name_, length));
        return;
    }
    char16_t short_name[13];
    const unsigned length = short_name_text(e, names_.deleted(), short_name);
    // The deletion mark took the first character, as the FAT listing shows it.
    if (names_.deleted())
        short_name[0] = u'#';
    index_.add(entry, std::u16string_view(short_name, length));
}

} // namespace names
