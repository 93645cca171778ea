// Names carved files from the exFAT entry sets found on the volume. A set
// lies in the directory that starts at its cluster, or in one whose clusters
// follow one another without a FAT chain and reach its cluster.
#pragma once

#include "recovery/names/cluster_names.h"

#include <map>

namespace names {

class exfat_names : public cluster_names {
public:
    // `carved` in offset order.
    exfat_names(const remnant_index& found, const cluster_layout& layout, const std::vector<carved_extent>& carved);

private:
    std::optional<uint64_t> directory_at(uint64_t position) const override;

    std::map<uint64_t, uint64_t> runs_; // directories in one run: first cluster to clusters
};

} // namespace names
