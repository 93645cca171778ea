// Names carved files from the NTFS file records found on the volume: the
// record whose data starts at the cluster where the file starts and whose
// size agrees with the carved one, under the folders its parent records name.
#pragma once

#include "platform/bytes/byte_source.h"
#include "recovery/names/entry_match.h"
#include "recovery/names/file_origin.h"
#include "recovery/names/remnant_index.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace names {

// The volume's cluster size: its boot sector's, else its backup's at the
// volume's last sector, else the size that puts the most records' data (at
// least two) where a carved file of their size starts. Nothing when none tells.
std::optional<uint64_t> ntfs_cluster_size(const remnant_index& found, platform::byte_source& volume,
                                          const std::vector<carved_extent>& carved);

class ntfs_names {
public:
    // `carved` in offset order: records inside a carved file are its content.
    ntfs_names(const remnant_index& found, uint64_t cluster_size, const std::vector<carved_extent>& carved);

    std::optional<file_origin> origin_of(const carved_extent& file) const;

private:
    // The path of the folder whose record is `record`, "/?" first where the
    // chain breaks.
    std::u16string folder_path(uint64_t record) const;
    // The record of the directory numbered `record`: a live one before a deleted one.
    const remnant* directory(uint64_t record) const;

    const remnant_index& found_;
    uint64_t cluster_size_;
    entries_by_cluster files_;                                      // by first cluster
    std::unordered_multimap<uint64_t, const remnant*> directories_; // by record number
};

} // namespace names
