// A file's unnamed $DATA across its records: its resident value, or where
// its clusters lie.
#pragma once

#include "platform/fs/ntfs_record.h"
#include "platform/fs/ntfs_runs.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

struct ntfs_data {
    bool resident = false;
    std::span<const uint8_t> value; // resident only
    ntfs_data_layout layout;        // non-resident only
};

// Nothing when the file has no unnamed $DATA. A non-resident stream maps as
// far as its extents join up from VCN 0 without a gap or a bad run list,
// each run within `total_clusters`.
std::optional<ntfs_data> find_ntfs_data(std::span<const ntfs_opened_record> records, uint64_t total_clusters);

} // namespace platform
