// The volume's cluster bitmap ($Bitmap): which clusters are in use.
#pragma once

#include "ntfs_volume.h"
#include "platform/fs/ntfs_data.h"

#include <cstdint>
#include <optional>
#include <span>

namespace ntscan {

class cluster_bitmap {
public:
    explicit cluster_bitmap(const ntfs_volume& volume) : volume_(volume) {}
    // Share (0-100) of the clusters of `layout` that can still be had: real
    // clusters the bitmap marks free and holes that stand for zeros, over
    // those and the clusters of the data no run maps. 100 when there are
    // none, 0 when the bitmap cannot be read.
    int free_share(const platform::ntfs_data_layout& layout);

private:
    bool load();
    // Free clusters among [lcn, lcn + count); nothing when unreadable.
    std::optional<uint64_t> free_clusters(uint64_t lcn, uint64_t count);

    const ntfs_volume& volume_;
    bool loaded_ = false;
    std::optional<platform::ntfs_data> bitmap_;
    loaded_file bitmap_file_;
};

} // namespace ntscan
