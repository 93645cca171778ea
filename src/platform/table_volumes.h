// Volumes of a backend whose disks hold their own partition tables (images,
// disks in memory): the partitions each table lists, as removable media with
// the mount path "<backing>#<partition number>".
#pragma once

#include "platform/device_backend.h"

namespace platform {

std::vector<volume_entry> partition_table_volumes(const device_backend& backend);

} // namespace platform
