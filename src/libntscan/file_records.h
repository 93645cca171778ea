// Which records make up one file: whether an extension record still belongs
// to the base record that names it.
#pragma once

#include "platform/fs/ntfs_record.h"

#include <cstdint>

namespace ntscan {

// Whether `extension`, named by an attribute list entry with file reference
// `reference`, still belongs to `base`. Freeing a record raises its sequence
// number by one, so a deleted file's records may be one ahead.
bool extension_belongs(const platform::ntfs_opened_record& base, uint64_t reference,
                       const platform::ntfs_opened_record& extension);
// The same for an extension record met in the MFT rather than in the list:
// only its base reference can be checked.
bool extension_owned_by(const platform::ntfs_opened_record& base,
                        const platform::ntfs_opened_record& extension);

} // namespace ntscan
