// An exFAT volume opened for recovery: its boot region, its FAT, its
// allocation bitmap and its up-case table, every byte read through one source.
#pragma once

#include "platform/bytes/byte_source.h"
#include "platform/fs/exfat_boot_region.h"
#include "recovery/exfat/upcase_table.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace exfat {

// How a file's clusters follow one another.
enum class run_kind {
    contiguous,   // NoFatChain: one run from the first cluster
    chain,        // along the FAT
    free_clusters // a deleted chain: the clusters the bitmap marks free, from the first on
};

class volume {
public:
    explicit volume(platform::byte_source& source) : source_(source) {}

    // False when neither boot region is sound or the root directory's
    // allocation bitmap cannot be read; a missing up-case table leaves the
    // ASCII one.
    bool open();

    const geometry& layout() const { return layout_; }
    platform::byte_source& source() { return source_; }
    const upcase_table& upcase() const { return upcase_; }
    // Whether the bitmap marks the cluster in use; clusters outside the heap are.
    bool in_use(uint32_t cluster) const;
    // The FAT's link after `cluster`; nothing when it cannot be read.
    std::optional<uint32_t> next(uint32_t cluster);
    // At most `count` clusters of a file from `first` on; fewer where the
    // run ends early: the end of the chain or of the heap, a chain coming
    // back to a cluster it passed, or a FAT that cannot be read.
    std::vector<uint32_t> clusters(uint32_t first, uint64_t count, run_kind kind);
    // The bytes of `clusters`, one after the other; false when one cannot be read.
    bool read_clusters(const std::vector<uint32_t>& clusters, std::vector<uint8_t>& out);

private:
    // The root directory's entries of the bitmap and the up-case table.
    bool read_metadata();
    // The `bytes` a metadata entry names, along its chain.
    bool read_metadata_file(uint32_t first, uint64_t bytes, std::vector<uint8_t>& out);

    platform::byte_source& source_;
    geometry layout_;
    std::vector<uint8_t> bitmap_;
    upcase_table upcase_;
    // The FAT sector last read, so a chain is read a sector at a time.
    std::vector<uint8_t> fat_sector_;
    uint64_t fat_sector_offset_ = UINT64_MAX;
};

} // namespace exfat
