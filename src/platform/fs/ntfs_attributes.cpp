/*
 * Walks the attributes of an MFT file record and decodes the values the NTFS code needs from them.
 * The cursor keeps the record's in-use bytes and an offset; each next() bounds-checks one
 * attribute through attribute_at, fills either the resident value or the non-resident run-list
 * fields, and only then advances by the attribute's length. The $STANDARD_INFORMATION, $FILE_NAME
 * and $ATTRIBUTE_LIST parsers take a resident value, and the spans they and the cursor return
 * point into the record's bytes, so they stay valid only while those bytes do.
 */
#include "platform/fs/ntfs_attributes.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>

namespace platform {

namespace {

// A type field of all ones ends the attribute list.
constexpr uint32_t end_marker = 0xFFFFFFFF;

// The attribute at `offset` of a record's bytes in use; nothing at the end
// marker or when its header or length leave those bytes.
std::optional<std::span<const uint8_t>> attribute_at(std::span<const uint8_t> used, size_t offset)
{
    // Testing offset against size first keeps the subtraction from wrapping; 0x18 bytes cover
    // every header field read here and in read_resident, up to the offset at 0x14.
    if (offset > used.size() || used.size() - offset < 0x18)
        return std::nullopt;
    const uint8_t* a = used.data() + offset;
    const size_t length = le32(a + 4);
    // A length under 0x18, zero included, is refused, since the cursor advances by it and would
    // otherwise revisit the same attribute forever.
    if (le32(a) == end_marker || length < 0x18 || length > used.size() - offset)
        return std::nullopt;
    return used.subspan(offset, length);
}

bool read_resident(std::span<const uint8_t> attribute, ntfs_attribute& out)
{
    const size_t length = le32(attribute.data() + 0x10);
    const size_t offset = le16(attribute.data() + 0x14);
    // Offset is tested before length against what remains, so the sum can never overflow.
    if (offset > attribute.size() || length > attribute.size() - offset)
        return false;
    out.value = attribute.subspan(offset, length);
    return true;
}

bool read_non_resident(std::span<const uint8_t> attribute, ntfs_attribute& out)
{
    if (attribute.size() < 0x40)
        return false;
    const uint8_t* a = attribute.data();
    const size_t runs = le16(a + 0x20);
    // A run list starting before 0x40 would overlap the header fields read below; one equal to the
    // size gives an empty run list.
    if (runs < 0x40 || runs > attribute.size())
        return false;
    out.lowest_vcn = le64(a + 0x10);
    out.compression_unit = a[0x22];
    out.data_size = le64(a + 0x30);
    out.initialized_size = le64(a + 0x38);
    out.run_list = attribute.subspan(runs);
    return true;
}

} // namespace

// Clipping to the buffer keeps a header whose used size exceeds the record from reaching past it;
// an out-of-range first_attribute is caught by attribute_at.
ntfs_attribute_cursor::ntfs_attribute_cursor(std::span<const uint8_t> record,
                                             const ntfs_record_header& header)
    : used_(record.first(std::min<size_t>(header.used_size, record.size()))), offset_(header.first_attribute)
{
}

bool ntfs_attribute_cursor::next(ntfs_attribute& out)
{
    // On failure offset_ is left unchanged, so further calls keep returning false.
    const std::optional<std::span<const uint8_t>> attr = attribute_at(used_, offset_);
    if (!attr)
        return false;
    const uint8_t* a = attr->data();

    // Resetting first keeps fields of the previous attribute, such as its run list, from carrying
    // over to one of the other residency.
    out = ntfs_attribute{};
    out.type = le32(a);
    out.non_resident = a[8] != 0;
    out.name_length = a[9];
    out.flags = le16(a + 0x0C);
    const size_t name_offset = le16(a + 0x0A);
    // The name offset is checked only when a name is present.
    if (out.name_length != 0 && name_offset + 2 * size_t(out.name_length) > attr->size())
        return false;
    if (!(out.non_resident ? read_non_resident(*attr, out) : read_resident(*attr, out)))
        return false;
    offset_ += attr->size();
    return true;
}

std::optional<ntfs_attribute> find_ntfs_attribute(std::span<const uint8_t> record,
                                                  const ntfs_record_header& header, uint32_t type)
{
    ntfs_attribute_cursor cursor(record, header);
    ntfs_attribute a;
    // The search ends at the first malformed attribute, and named attributes of the type are
    // passed over.
    while (cursor.next(a))
        if (a.type == type && a.name_length == 0)
            return a;
    return std::nullopt;
}

namespace {

ntfs_times read_times(const uint8_t* p)
{
    // Four consecutive FILETIMEs, in the order created, modified, MFT changed, accessed.
    return {le64(p), le64(p + 0x08), le64(p + 0x10), le64(p + 0x18)};
}

} // namespace

std::optional<ntfs_times> parse_ntfs_standard_information(std::span<const uint8_t> value)
{
    if (value.size() < 0x20)
        return std::nullopt;
    return read_times(value.data());
}

std::optional<ntfs_file_name> parse_ntfs_file_name(std::span<const uint8_t> value)
{
    // 0x42 bytes hold the fixed part through the name-length and namespace bytes.
    if (value.size() < 0x42)
        return std::nullopt;
    ntfs_file_name n;
    n.parent = le64(value.data());
    n.times = read_times(value.data() + 0x08);
    n.flags = le32(value.data() + 0x38);
    const size_t units = value[0x40];
    n.space = value[0x41];
    // At most 255 units, so the sum cannot overflow; a 5-unit name needs 0x4C bytes.
    if (units == 0 || n.space > ntfs_names_win32_and_dos || 0x42 + 2 * units > value.size())
        return std::nullopt;
    n.name = value.subspan(0x42, 2 * units);
    return n;
}

std::u16string ntfs_name_units(std::span<const uint8_t> name)
{
    // An odd trailing byte is dropped by the halving.
    std::u16string units(name.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(le16(&name[2 * i]));
    return units;
}

bool better_ntfs_name(const ntfs_file_name& candidate, const ntfs_file_name& current)
{
    auto rank = [](uint8_t space) {
        switch (space) {
        case ntfs_names_win32:
        case ntfs_names_win32_and_dos:
            return 3;
        case ntfs_names_posix:
            return 2;
        default:
            return 1;
        }
    };
    // The comparison is strict, so a tie keeps the current name, and Win32-and-DOS ranks with
    // plain Win32.
    return rank(candidate.space) > rank(current.space);
}

std::vector<uint64_t> parse_ntfs_attribute_list(std::span<const uint8_t> value)
{
    std::vector<uint64_t> segments;
    size_t offset = 0;
    // Each entry needs 0x1A bytes so its file reference at 0x10 is read whole; a short or overlong
    // length stops the walk, keeping the entries before it.
    while (offset + 0x1A <= value.size()) {
        const uint8_t* e = value.data() + offset;
        const size_t length = le16(e + 4);
        if (length < 0x1A || length > value.size() - offset)
            break;
        segments.push_back(le64(e + 0x10));
        offset += length;
    }
    return segments;
}

int64_t ntfs_unix_seconds(uint64_t filetime)
{
    constexpr int64_t seconds_1601_to_1970 = 11644473600;
    // Division truncates sub-second parts; 116444736000000000 maps to 0, and FILETIMEs before 1970
    // give negative seconds.
    return int64_t(filetime / 10000000) - seconds_1601_to_1970;
}

} // namespace platform
