// Where the bytes of a non-resident attribute lie: its run list decoded to
// clusters of the volume, and reading the stream back through them.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace platform {

constexpr int64_t ntfs_sparse_run = -1;
// The cluster space NTFS addresses; keeps byte offsets of clusters far from overflow.
constexpr uint64_t ntfs_vcn_limit = uint64_t(1) << 48;

struct ntfs_data_run {
    uint64_t vcn = 0;
    int64_t lcn = ntfs_sparse_run; // first cluster, or ntfs_sparse_run for a hole
    uint64_t length = 0;           // clusters
};

// Appends the runs of `bytes` to `runs`, starting at `first_vcn`. Real runs
// must lie within `total_clusters`. False at the first malformed run (the
// runs before it stay appended); a list without its end marker is malformed.
bool decode_ntfs_runs(std::span<const uint8_t> bytes, uint64_t first_vcn, uint64_t total_clusters,
                      std::vector<ntfs_data_run>& runs);

struct ntfs_data_layout {
    std::vector<ntfs_data_run> runs; // by VCN, contiguous from VCN 0
    uint64_t data_size = 0;          // bytes of the stream
    uint64_t initialized_size = 0;   // bytes past this read as zeros
    uint32_t unit_clusters = 0;      // clusters per compression unit; 0 when not compressed

    // VCNs mapped from 0 on.
    uint64_t mapped_clusters() const { return runs.empty() ? 0 : runs.back().vcn + runs.back().length; }
};

// Calls `piece(vcn, lcn, count)` for the runs covering [first, first + count)
// in order, lcn being ntfs_sparse_run for holes. False when part of the range
// is not mapped or `piece` returns false.
bool for_each_ntfs_piece(const ntfs_data_layout& layout, uint64_t first, uint64_t count,
                         const std::function<bool(uint64_t vcn, int64_t lcn, uint64_t count)>& piece);

// Reads `length` bytes at `offset` of an uncompressed stream: holes and bytes
// past the initialized size as zeros. False past the data size, over an
// unmapped range or when the source fails.
bool read_ntfs_stream(byte_source& source, uint64_t cluster_bytes, const ntfs_data_layout& layout,
                      uint64_t offset, uint8_t* buffer, size_t length);

} // namespace platform
