// The rule that ties a carved file to the entry or record that names it,
// for the file systems whose entries keep a file's first cluster and size.
#pragma once

#include "recovery/names/file_origin.h"
#include "recovery/names/remnant_index.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace names {

using entries_by_cluster = std::unordered_multimap<uint64_t, const remnant*>;

// Of the entries whose data starts at `cluster`, the carved file's where
// its start is that cluster's, the one whose size agrees with the file's
// `size`: as many clusters of `cluster_size`, or no more bytes than the
// file. Nothing where none agrees, or where two that agree differ in name
// or, as `same_folder` tells, in folder.
const remnant* matching_entry(const entries_by_cluster& entries, uint64_t cluster, uint64_t size,
                              uint64_t cluster_size, const remnant_index& found,
                              const std::function<bool(const remnant&, const remnant&)>& same_folder);

// What `entry`, of `source`, tells of its file in the folder at `folder`.
file_origin entry_origin(const remnant& entry, std::u16string folder, remnant_source source,
                         const remnant_index& found);

} // namespace names
