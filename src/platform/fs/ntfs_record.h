// The parts of an MFT file record both the probe and libntscan read: the
// update-sequence fixups, the attribute headers, resident values and the data
// runs of non-resident ones. Each reader adds its own limits on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// Checks the "FILE" magic and undoes the fixups of a record of `stride`-byte
// strides: the update sequence array (one entry per stride after the number
// itself) lies in the record and every stride ends in the sequence number.
// False for a torn record, which is then unusable.
bool undo_ntfs_fixups(std::span<uint8_t> record, size_t stride);

// The attribute at `offset` of a record's bytes in use; nothing at the end
// marker or when its header or length leave those bytes.
std::optional<std::span<const uint8_t>> ntfs_attribute_at(std::span<const uint8_t> used, size_t offset);

// The value of a resident attribute, when it lies within the attribute.
std::optional<std::span<const uint8_t>> ntfs_resident_value(std::span<const uint8_t> attribute);

// The run list of a non-resident attribute, from its offset to the
// attribute's end, when the offset lies within the attribute.
std::optional<std::span<const uint8_t>> ntfs_run_list(std::span<const uint8_t> attribute);

struct ntfs_run {
    size_t size = 0;    // bytes of the run's entry
    uint64_t clusters = 0;
    bool sparse = false;
    int64_t delta = 0;  // from the previous run's first cluster
};

// The run entry at the start of `entries`, whose first byte is not the end
// marker; nothing when its field sizes are out of range or overrun `entries`.
std::optional<ntfs_run> read_ntfs_run(std::span<const uint8_t> entries);

} // namespace platform
