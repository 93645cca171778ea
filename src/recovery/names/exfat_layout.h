// Where an exFAT volume's clusters lie: its boot region says so, or its
// backup; when both are gone, the directories found tell it, each set of a
// directory holding the first cluster of a directory whose first entries
// were found where that cluster lies.
#pragma once

#include "platform/bytes/byte_source.h"
#include "recovery/names/cluster_layout.h"
#include "recovery/names/remnant_index.h"

#include <optional>

namespace names {

// The layout the main boot region gives, else the backup one.
std::optional<cluster_layout> exfat_boot_layout(platform::byte_source& volume);

// The layout that puts the most directories of `found` where sets that may
// open a directory lie: the boot region's (`boot`) when no other puts more;
// another only when it puts at least two, with its root where the root's
// bitmap entry was found. Nothing when neither the boot region nor the sets
// tell.
std::optional<cluster_layout> choose_exfat_layout(const remnant_index& found, std::optional<cluster_layout> boot);

} // namespace names
