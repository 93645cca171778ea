/*
 * Decodes NTFS file records. A cursor steps through the attributes within a record's used size,
 * filling a view with either the resident value or the non-resident run list and sizes. Separate
 * parsers read standard information times, file names, and the segment references of an attribute
 * list. Each returns nothing or false when a value is too short or a field runs past it.
 */
#include "attributes.h"

#include "platform/fs/ntfs_record.h"
#include "platform/bytes/little_endian.h"

namespace ntscan {

// The used size is clamped to the record's bytes, so a header claiming more cannot reach past
// them.
attribute_cursor::attribute_cursor(std::span<const uint8_t> record, const record_header& header)
    : used_(record.first(std::min<size_t>(header.used_size, record.size()))),
      offset_(header.first_attribute)
{
}

bool attribute_cursor::next(attribute_view& out)
{
    const std::optional<std::span<const uint8_t>> attr = platform::ntfs_attribute_at(used_, offset_);
    if (!attr || attr->size() < 0x18) return false;
    const uint8_t* a = attr->data();
    const size_t length = attr->size();

    out = attribute_view{};
    out.type = platform::le32(a);
    out.non_resident = a[8] != 0;
    out.name_length = a[9];
    out.flags = platform::le16(a + 0x0C);
    size_t name_offset = platform::le16(a + 0x0A);
    // A named attribute's name, two bytes per unit, must lie within the attribute.
    if (out.name_length != 0 && name_offset + 2 * size_t(out.name_length) > length) return false;

    if (!out.non_resident) {
        const auto value = platform::ntfs_resident_value(*attr);
        if (!value) return false;
        out.value = *value;
    } else {
        const auto runs = platform::ntfs_run_list(*attr);
        // The run list must start at 0x40 or later, beyond the sizes read below.
        if (!runs || platform::le16(a + 0x20) < 0x40) return false;
        out.lowest_vcn = platform::le64(a + 0x10);
        out.compression_unit = a[0x22];
        out.data_size = platform::le64(a + 0x30);
        out.initialized_size = platform::le64(a + 0x38);
        out.run_list = *runs;
    }
    // Steps by the attribute's whole length to the next one. A false return leaves the offset in
    // place, so later calls fail the same way.
    offset_ += length;
    return true;
}

std::optional<standard_times> parse_standard_information(std::span<const uint8_t> value)
{
    if (value.size() < 0x20) return std::nullopt;
    standard_times t;
    t.created = platform::le64(value.data());
    t.modified = platform::le64(value.data() + 0x08);
    t.accessed = platform::le64(value.data() + 0x18);
    return t;
}

std::optional<file_name> parse_file_name(std::span<const uint8_t> value)
{
    if (value.size() < 0x42) return std::nullopt;
    file_name n;
    n.parent = platform::le64(value.data());
    size_t units = value[0x40];
    n.space = value[0x41];
    // A zero-length name or a namespace beyond names_win32_and_dos is refused.
    if (units == 0 || n.space > names_win32_and_dos || 0x42 + 2 * units > value.size()) return std::nullopt;
    n.name = value.subspan(0x42, 2 * units);
    return n;
}

bool better_name(const file_name& candidate, const file_name& current)
{
    auto rank = [](uint8_t space) {
        switch (space) {
        case names_win32:
        case names_win32_and_dos: return 3;
        case names_posix: return 2;
        default: return 1;
        }
    };
    // Only a strictly higher rank wins, so on a tie the current name stays.
    return rank(candidate.space) > rank(current.space);
}

std::vector<uint64_t> parse_attribute_list(std::span<const uint8_t> value)
{
    std::vector<uint64_t> segments;
    size_t offset = 0;
    while (offset + 0x1A <= value.size()) {
        const uint8_t* e = value.data() + offset;
        size_t length = platform::le16(e + 4);
        // A bad entry length ends the list; the segments read before it are kept.
        if (length < 0x1A || length > value.size() - offset) break;
        segments.push_back(platform::le64(e + 0x10));
        offset += length;
    }
    return segments;
}

int64_t unix_seconds(uint64_t filetime)
{
    constexpr int64_t seconds_1601_to_1970 = 11644473600;
    // FILETIME counts 100-nanosecond ticks from 1601. For example, 116444736000000000 ticks is
    // 11644473600 seconds, which gives 0.
    return int64_t(filetime / 10000000) - seconds_1601_to_1970;
}

} // namespace ntscan
