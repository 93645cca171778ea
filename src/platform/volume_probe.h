// What a volume's own file-system structures say of it, read through the
// backend that holds its disk.
#pragma once

#include "platform/device_backend.h"
#include "platform/fs/probe.h"

namespace platform {

// The file system in the volume's stretch of `disk`. False when there is no
// disk or it holds no file system the probe knows.
bool probe_volume(device_bytes* disk, const volume_entry& volume, detail::fs_info& info);

// GetDiskFreeSpaceExW from the file system's own counts, for volumes that are
// not mounted on this machine.
bool probed_free_space(device_bytes* disk, const volume_entry& volume, uint64_t& total_bytes,
                       uint64_t& free_bytes);

} // namespace platform
