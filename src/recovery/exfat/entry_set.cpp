/*
 * Decodes exFAT entry sets from raw directory bytes, including sets whose in-use bits a deletion
 * cleared. parse_entry_set checks the File, Stream Extension and File Name entries in that order
 * and rebuilds the name from the name entries. It accepts the set when either the checksum from
 * set_checksum or the stream entry's own tests hold. timestamp::seconds turns a packed File entry
 * time into seconds since 1970, using days_from_civil when the entry carries a UTC offset and the
 * C library's local time otherwise.
 */
#include "recovery/exfat/entry_set.h"

#include "platform/bytes/little_endian.h"

#include <ctime>

namespace exfat {

namespace {

constexpr size_t name_units_per_entry = 15;
constexpr uint8_t flag_no_fat_chain = 0x02;

// Days from 1970-01-01 to a date of the Gregorian calendar.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    // Counts years from March so the leap day falls last, and 400-year eras of 146097 days repeat
    // exactly. Check: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// The entries of a set are in use together or deleted together.
uint8_t typed(uint8_t type, bool deleted)
{
    // Only the in-use bit differs: type_file 0x85 becomes 0x05 when deleted.
    return deleted ? uint8_t(type & ~type_in_use) : type;
}

} // namespace

int64_t timestamp::seconds() const
{
    // Packed layout: bits 0-4 hold seconds/2, 5-10 the minute, 11-15 the hour, 16-20 the day,
    // 21-24 the month, and 25-31 the years since 1980.
    const unsigned day = (packed >> 16) & 31;
    const unsigned month = (packed >> 21) & 15;
    if (day == 0 || month == 0 || month > 12)
        return 0;
    const int year = int(packed >> 25) + 1980;
    const int hour = int(packed >> 11) & 31;
    const int minute = int(packed >> 5) & 63;
    // ten_ms / 100 adds whole seconds on top of the 2-second steps: 150 adds 1.
    const int second = int(packed & 31) * 2 + ten_ms / 100;
    if (utc_offset & 0x80) {
        // Seven bits, signed, of quarter hours east of UTC.
        const int quarters = (utc_offset & 0x40) ? int(utc_offset & 0x7F) - 128 : int(utc_offset & 0x7F);
        return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
               quarters * 15 * 60;
    }
    std::tm calendar{};
    calendar.tm_year = year - 1900;
    calendar.tm_mon = int(month) - 1;
    calendar.tm_mday = int(day);
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // tm_isdst -1 lets mktime decide whether daylight saving applied on that date.
    calendar.tm_isdst = -1;
    const std::time_t local = std::mktime(&calendar);
    return local == std::time_t(-1) ? 0 : int64_t(local);
}

uint16_t set_checksum(const uint8_t* entries, size_t count)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < count * entry_bytes; ++i) {
        // Bytes 2 and 3 of the File entry hold the checksum itself.
        if (i == 2 || i == 3)
            continue;
        // Setting the in-use bit on each entry's type byte sums a deleted set as it was while
        // live.
        const uint8_t byte = i % entry_bytes == 0 ? uint8_t(entries[i] | type_in_use) : entries[i];
        // Rotates right by one bit and then adds the byte, modulo 2^16.
        sum = uint16_t(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + byte);
    }
    return sum;
}

size_t parse_entry_set(const uint8_t* entries, size_t available, const upcase_table& upcase, entry_set& out)
{
    using platform::le16;
    using platform::le32;
    using platform::le64;
    // A set needs at least three entries: File, Stream Extension and one File Name.
    if (available < 3)
        return 0;
    const uint8_t* file = entries;
    const bool deleted = file[0] == typed(type_file, true);
    if (file[0] != type_file && !deleted)
        return 0;
    const size_t secondaries = file[1];
    const uint8_t* stream = entries + entry_bytes;
    // There must be 2 to 18 secondaries: the stream entry plus 1 to 17 name entries, and 17 * 15 =
    // 255 is the most a one-byte name length needs. The whole set must also fit in what remains of
    // the directory.
    if (secondaries < 2 || secondaries > 18 || secondaries + 1 > available || stream[0] != typed(type_stream, deleted))
        return 0;
    const size_t name_length = stream[3];
    // Rounds up: a 20-unit name needs 2 name entries, so secondaries must be at least 3.
    const size_t name_entries = (name_length + name_units_per_entry - 1) / name_units_per_entry;
    if (name_length == 0 || name_entries > secondaries - 1)
        return 0;

    entry_set set;
    set.deleted = deleted;
    for (size_t k = 0; k < name_entries; ++k) {
        const uint8_t* name = entries + (2 + k) * entry_bytes;
        if (name[0] != typed(type_name, deleted))
            return 0;
        // Stops at name_length, so the unused units of the last name entry are dropped.
        for (size_t u = 0; u < name_units_per_entry && set.name.size() < name_length; ++u)
            set.name.push_back(char16_t(le16(name + 2 + 2 * u)));
    }
    set.checksum_ok = set_checksum(entries, secondaries + 1) == le16(file + 2);
    set.attributes = le16(file + 4);
    // The 10 ms fields sit at bytes 20 and 21, and the offsets at 22 to 24; access times have no
    // 10 ms part.
    set.created = {le32(file + 8), file[20], file[22]};
    set.modified = {le32(file + 12), file[21], file[23]};
    set.accessed = {le32(file + 16), 0, file[24]};
    set.no_fat_chain = (stream[1] & flag_no_fat_chain) != 0;
    set.valid_length = le64(stream + 8);
    set.first_cluster = le32(stream + 20);
    set.length = le64(stream + 24);
    // An empty stream may have cluster 0; a non-empty one must name a cluster.
    const bool stream_sound = set.valid_length <= set.length && (set.first_cluster != 0 || set.length == 0) &&
                              upcase.name_hash(set.name) == le16(stream + 4);
    if (!set.checksum_ok && !stream_sound)
        return 0;
    out = std::move(set);
    // The span counts every secondary, including any beyond the name entries, so the caller steps
    // over the whole set.
    return secondaries + 1;
}

} // namespace exfat
