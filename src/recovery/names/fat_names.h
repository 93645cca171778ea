// Names carved files from the FAT directory entries found on the volume; the
// "." entries tell which directory a cluster of entries opens, the ".."
// entries its parent.
#pragma once

#include "recovery/names/cluster_names.h"
#include "recovery/names/fat_layout.h"

#include <unordered_map>
#include <unordered_set>

namespace names {

class fat_names : public cluster_names {
public:
    // `carved` in offset order.
    fat_names(const remnant_index& found, const fat_layout& layout, const std::vector<carved_extent>& carved);

private:
    std::optional<uint64_t> directory_at(uint64_t position) const override;
    std::optional<uint64_t> parent_of(uint64_t cluster, const remnant& entry) const override;

    fat_layout fat_layout_;
    std::unordered_map<uint64_t, const remnant*> dots_; // "." by the cluster it lies in
    std::unordered_map<uint64_t, uint64_t> parents_;    // ".." by the cluster it lies in
    std::unordered_set<uint64_t> directory_clusters_;   // clusters holding entries
};

} // namespace names
