// MFT file records: the "FILE" header and the update-sequence fixups that
// guard each 512-byte stride against torn writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

enum ntfs_record_flag : uint16_t { ntfs_record_in_use = 0x0001, ntfs_record_directory = 0x0002 };

struct ntfs_record_header {
    uint16_t sequence = 0;
    uint16_t flags = 0;
    uint32_t first_attribute = 0; // offset of the first attribute
    uint32_t used_size = 0;       // bytes of the record in use, within the record
    uint64_t base_record = 0;     // file reference of the base record; 0 for a base record
};

// Record number and sequence number of a 64-bit file reference.
inline uint64_t ntfs_reference_record(uint64_t ref)
{
    return ref & 0x0000FFFFFFFFFFFFull;
}
inline uint16_t ntfs_reference_sequence(uint64_t ref)
{
    return uint16_t(ref >> 48);
}

// The header of a record whose fixups are undone; nothing when it is not a
// "FILE" record or its attributes would start outside the bytes in use.
std::optional<ntfs_record_header> read_ntfs_record_header(std::span<const uint8_t> record);

// Undoes the update-sequence fixups of a record or index block as stored,
// in place; false when it is not a whole number of strides or is torn (a
// stride's last two bytes differ from the update sequence number).
bool undo_ntfs_fixups(std::span<uint8_t> record);

// Applies the fixups of a record as stored, in place, and reads its header.
// Nothing when read_ntfs_record_header refuses it, when it is not a whole
// number of strides, or when it is torn (a stride's last two bytes differ
// from the update sequence number).
std::optional<ntfs_record_header> open_ntfs_record(std::span<uint8_t> record);

struct ntfs_opened_record {
    uint64_t number = 0;
    std::span<const uint8_t> bytes; // fixups applied
    ntfs_record_header header;
};

} // namespace platform
