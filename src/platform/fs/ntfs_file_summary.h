// What a file's records say of it: the name to show, its times and the size
// of its unnamed $DATA.
#pragma once

#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_record.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

struct ntfs_file_summary {
    std::optional<ntfs_file_name> name;       // the best one
    std::optional<ntfs_times> standard_times; // of $STANDARD_INFORMATION
    uint64_t size = 0;                        // of the unnamed $DATA
};

// The base record comes first in `records`.
ntfs_file_summary summarize_ntfs_file(std::span<const ntfs_opened_record> records);

} // namespace platform
