// Where the clusters of a FAT or exFAT volume lie, and its root directory's.
#pragma once

#include <cstdint>
#include <optional>

namespace names {

struct cluster_layout {
    uint64_t data_start = 0;   // byte offset of cluster 2
    uint64_t cluster_size = 0; // bytes
    uint64_t root_cluster = 0; // 0 where the root has no cluster or is not known

    bool operator==(const cluster_layout&) const = default;

    uint64_t position_of(uint64_t cluster) const { return data_start + (cluster - 2) * cluster_size; }
    // The cluster holding the byte at `position`; 0 before the data area.
    uint64_t cluster_at(uint64_t position) const
    {
        return position < data_start ? 0 : (position - data_start) / cluster_size + 2;
    }
    bool starts_cluster(uint64_t position) const
    {
        return position >= data_start && (position - data_start) % cluster_size == 0;
    }
};

// The start of cluster 2 that puts `cluster` at `position` with clusters of
// `cluster_size`; nothing when it would not lie at a sector's start.
inline std::optional<uint64_t> data_start_placing(uint64_t position, uint64_t cluster, uint64_t cluster_size)
{
    const uint64_t before = (cluster - 2) * cluster_size;
    if (position < before || (position - before) % 512)
        return std::nullopt;
    return position - before;
}

} // namespace names
