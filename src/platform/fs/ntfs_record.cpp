/*
 * Checks and repairs MFT records and index blocks as stored. undo_ntfs_fixups confirms that each
 * 512-byte stride ends in the update sequence number and then puts the saved bytes back.
 * open_ntfs_record does this before read_ntfs_record_header checks the "FILE" header, so the
 * header is read only from repaired bytes.
 */
#include "platform/fs/ntfs_record.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr size_t stride = 512;
constexpr size_t header_bytes = 0x28;

} // namespace

// The array lies after the header and before the first stride's end, one
// entry per stride after the sequence number itself.
bool undo_ntfs_fixups(std::span<uint8_t> record)
{
    if (record.size() < stride || record.size() % stride != 0)
        return false;
    uint8_t* r = record.data();
    const size_t array_offset = le16(r + 0x04);
    const size_t count = le16(r + 0x06);
    // The count includes the sequence number itself, so a 1024-byte record has two strides and
    // needs a count of 3. The array must also end before the first stride's last two bytes, which
    // the patching overwrites.
    if (array_offset < header_bytes || array_offset % 2 != 0 || array_offset + 2 * count > stride - 2 ||
        count != record.size() / stride + 1)
        return false;
    const uint8_t* usn = r + array_offset;
    // Every stride is checked before any is patched, so a torn record is left as it was.
    for (size_t i = 1; i < count; ++i)
        if (std::memcmp(r + i * stride - 2, usn, 2) != 0)
            return false;
    for (size_t i = 1; i < count; ++i)
        std::memcpy(r + i * stride - 2, usn + 2 * i, 2);
    return true;
}

std::optional<ntfs_record_header> read_ntfs_record_header(std::span<const uint8_t> record)
{
    const uint8_t* r = record.data();
    if (record.size() < header_bytes || std::memcmp(r, "FILE", 4) != 0)
        return std::nullopt;
    ntfs_record_header h;
    h.sequence = le16(r + 0x10);
    h.first_attribute = le16(r + 0x14);
    h.flags = le16(r + 0x16);
    // Clipped to the span so later bounds checks against used_size stay inside the bytes.
    h.used_size = uint32_t(std::min<uint64_t>(le32(r + 0x18), record.size()));
    h.base_record = le64(r + 0x20);
    // The first attribute must lie past the fixed header and within the bytes in use.
    if (h.first_attribute < header_bytes || h.first_attribute >= h.used_size)
        return std::nullopt;
    return h;
}

std::optional<ntfs_record_header> open_ntfs_record(std::span<uint8_t> record)
{
    if (record.size() < stride || record.size() % stride != 0 || std::memcmp(record.data(), "FILE", 4) != 0 ||
        !undo_ntfs_fixups(record))
        return std::nullopt;
    return read_ntfs_record_header(record);
}

} // namespace platform
