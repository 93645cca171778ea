// Names carved files from directory entries that keep a file's first cluster
// and size, as FAT's and exFAT's do: the entry whose first cluster is where
// the file starts and whose size agrees with the carved one, in the folder
// whose clusters hold the entry, under the folders that name each directory.
#pragma once

#include "recovery/names/cluster_layout.h"
#include "recovery/names/entry_match.h"
#include "recovery/names/file_origin.h"
#include "recovery/names/remnant_index.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace names {

class cluster_names {
public:
    virtual ~cluster_names() = default;

    std::optional<file_origin> origin_of(const carved_extent& file) const;

protected:
    cluster_names(const remnant_index& found, remnant_source source, const cluster_layout& layout);

    // An entry of a file or a directory, by its first cluster.
    void take(const remnant& entry);
    const cluster_layout& layout() const { return layout_; }
    bool is_root(uint64_t cluster) const { return cluster == 0 || cluster == layout_.root_cluster; }
    // The entry that names the directory starting at `cluster`: a live one
    // before a deleted one.
    const remnant* directory_entry(uint64_t cluster) const;
    uint64_t clusters_of(uint64_t size) const { return (size + layout_.cluster_size - 1) / layout_.cluster_size; }

private:
    // The first cluster of the directory whose clusters hold `position`: 0
    // for the root, nothing where it is not known.
    virtual std::optional<uint64_t> directory_at(uint64_t position) const = 0;
    // The directory holding the directory that starts at `cluster` and that
    // `entry` names.
    virtual std::optional<uint64_t> parent_of(uint64_t cluster, const remnant& entry) const
    {
        (void)cluster;
        return directory_at(entry.position);
    }
    // The folder path of the directory starting at `cluster`.
    std::u16string folder_path(uint64_t cluster) const;

    const remnant_index& found_;
    remnant_source source_;
    cluster_layout layout_;
    entries_by_cluster files_;                                      // by first cluster
    std::unordered_multimap<uint64_t, const remnant*> directories_; // by first cluster
};

} // namespace names
