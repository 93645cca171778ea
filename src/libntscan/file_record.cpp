/*
 * Checks an MFT record read from disk and decodes its header. open_record requires a whole number
 * of 512-byte strides and undoes the update sequence fixups in the caller's buffer before it reads
 * any field. It then clamps the used size and checks the first attribute offset against it.
 */
#include "file_record.h"

#include "platform/fs/ntfs_record.h"
#include "platform/bytes/little_endian.h"

namespace ntscan {

namespace {

constexpr size_t stride = 512;

// libntscan reads 512-byte strides only, with the array after the header and
// before the first stride's end.
bool apply_fixups(std::span<uint8_t> record)
{
    const size_t array_offset = platform::le16(record.data() + 0x04);
    const size_t count = platform::le16(record.data() + 0x06);
    // The array must start after the 0x28-byte header and at an even offset, and must end before
    // the last two bytes of the first stride. Example: 3 entries at 0x30 end at byte 54, well
    // inside 510.
    if (array_offset < 0x28 || array_offset % 2 != 0 || array_offset + 2 * count > stride - 2)
        return false;
    return platform::undo_ntfs_fixups(record, stride);
}

} // namespace

std::optional<record_header> open_record(std::span<uint8_t> record)
{
    if (record.size() < stride || record.size() % stride != 0) return std::nullopt;
    const uint8_t* r = record.data();
    // Fixups are undone before the header is read, because the header fields below may sit in
    // bytes that fixups restore.
    if (!apply_fixups(record)) return std::nullopt;

    record_header h;
    h.sequence = platform::le16(r + 0x10);
    h.first_attribute = platform::le16(r + 0x14);
    h.flags = platform::le16(r + 0x16);
    h.used_size = platform::le32(r + 0x18);
    h.base_record = platform::le64(r + 0x20);
    // The used size is clamped to the buffer so later attribute walks stay inside it.
    if (h.used_size > record.size()) h.used_size = uint32_t(record.size());
    if (h.first_attribute < 0x28 || h.first_attribute >= h.used_size)
        return std::nullopt;
    return h;
}

} // namespace ntscan
