/*
 * Decides whether an extension record still belongs to a base record by comparing record numbers
 * and sequence numbers taken from file references. extension_owned_by checks the extension's base
 * reference against the base record. extension_belongs adds a check of the attribute list entry's
 * sequence against the extension's own.
 */
#include "file_records.h"

namespace ntscan {

namespace {

bool sequence_matches(uint16_t expected, uint16_t actual, bool freed)
{
    // Example: expected 7 accepts 8 only when the record is freed. The uint16_t cast makes 0xFFFF
    // accept 0.
    return actual == expected || (freed && actual == uint16_t(expected + 1));
}

} // namespace

bool extension_owned_by(const platform::ntfs_opened_record& base,
                        const platform::ntfs_opened_record& extension)
{
    uint64_t owner = extension.header.base_record;
    // A record cannot be an extension of itself.
    return extension.number != base.number && platform::ntfs_reference_record(owner) == base.number &&
           sequence_matches(platform::ntfs_reference_sequence(owner), base.header.sequence,
                            !(base.header.flags & platform::ntfs_record_in_use));
}

bool extension_belongs(const platform::ntfs_opened_record& base, uint64_t reference,
                       const platform::ntfs_opened_record& extension)
{
    return extension_owned_by(base, extension) &&
           sequence_matches(platform::ntfs_reference_sequence(reference), extension.header.sequence,
                            !(extension.header.flags & platform::ntfs_record_in_use));
}

} // namespace ntscan
