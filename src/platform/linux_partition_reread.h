// Has the kernel show the partition table just written to a block device.
#pragma once

#include "platform/device.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::detail {

// BLKRRPART on `node`; when partitions of the disk are in use (EBUSY), BLKPG
// deletes each partition the kernel shows (`sysfs_dir`, /sys/block/<name>)
// that the table on the disk no longer holds as it is, and adds each one the
// table holds that the kernel does not show. Which partitions show in the end
// is read back from sysfs. A node that is not a block device is left alone.
table_reread reread_partition_table(const std::string& node, const std::filesystem::path& sysfs_dir,
                                    uint32_t sector_size);

} // namespace platform::detail
