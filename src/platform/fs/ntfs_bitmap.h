// The volume's cluster bitmap ($Bitmap's unnamed $DATA): bit i stands for
// cluster i, set while the cluster is in use.
#pragma once

#include "platform/bytes/byte_source.h"
#include "platform/fs/ntfs_data.h"

#include <cstdint>
#include <functional>
#include <span>

namespace platform {

struct ntfs_bitmap_chunk {
    uint64_t first_cluster = 0;
    std::span<const uint8_t> bytes;
    uint64_t first_bit = 0; // of `bytes`, the one that stands for first_cluster
    uint64_t bits = 0;
};

// Visits the bits of clusters [first, first + count) in order, a bounded
// chunk at a time. False when the bitmap is compressed, does not reach that
// far or cannot be read.
bool for_each_ntfs_bitmap_chunk(byte_source& source, uint64_t cluster_bytes, const ntfs_data& bitmap,
                                uint64_t first, uint64_t count,
                                const std::function<void(const ntfs_bitmap_chunk&)>& visit);

} // namespace platform
