// Names carved files from the FAT directory entries found on the volume: the
// entry whose first cluster is where the file starts and whose size agrees
// with the carved one, in the folder whose clusters hold the entry.
#pragma once

#include "recovery/names/fat_layout.h"
#include "recovery/names/file_origin.h"
#include "recovery/names/remnant_index.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace names {

class fat_names {
public:
    // `carved` in offset order: entries inside a carved file are its content
    // (a disk image in an archive), not the volume's.
    fat_names(const remnant_index& found, const fat_layout& layout, const std::vector<carved_extent>& carved);

    std::optional<file_origin> origin_of(const carved_extent& file) const;

private:
    // The first cluster of the directory whose clusters hold `position`: 0
    // for the root, nothing where it is not known.
    std::optional<uint64_t> directory_at(uint64_t position) const;
    bool is_root(uint64_t cluster) const { return cluster == 0 || cluster == layout_.root_cluster; }
    // The folder path of the directory starting at `cluster`.
    std::u16string folder_path(uint64_t cluster) const;
    // The entry that names the directory starting at `cluster`.
    const remnant* directory_entry(uint64_t cluster) const;

    const remnant_index& found_;
    fat_layout layout_;
    std::unordered_multimap<uint64_t, const remnant*> files_;       // by first cluster
    std::unordered_multimap<uint64_t, const remnant*> directories_; // by first cluster
    std::unordered_map<uint64_t, const remnant*> dots_;            // "." by the cluster it lies in
    std::unordered_map<uint64_t, uint64_t> parents_;               // ".." by the cluster it lies in
    std::unordered_set<uint64_t> directory_clusters_;              // clusters holding entries
};

} // namespace names
