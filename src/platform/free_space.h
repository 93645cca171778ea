// Where a volume's own file system says its free space lies.
#pragma once

#include "platform/bytes/byte_source.h"

#include <string>
#include <vector>

namespace platform {

// The free stretches of the volume at `volume_path` (without its trailing
// backslash), in order: the clusters its FAT marks free, or those whose bits
// its NTFS $Bitmap leaves clear. False when it cannot be opened, holds
// neither file system, or its allocation cannot all be read.
bool volume_free_runs(const std::string& volume_path, std::vector<byte_run>& runs);

} // namespace platform
