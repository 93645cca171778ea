/*
 * Probes a volume's file system through a window of its disk cut to the volume's start and length.
 * Free space comes from that probe's own counts.
 */
#include "platform/volume_probe.h"

#include "platform/window_source.h"

namespace platform {

bool probe_volume(device_bytes* disk, const volume_entry& volume, detail::fs_info& info)
{
    if (!disk)
        return false;
    window_source inside(*disk, volume.start, volume.length);
    return detail::probe_file_system(inside, info);
}

bool probed_free_space(device_bytes* disk, const volume_entry& volume, uint64_t& total_bytes,
                       uint64_t& free_bytes)
{
    detail::fs_info info;
    if (!probe_volume(disk, volume, info))
        return false;
    // When the probe fails, both outputs are left untouched.
    total_bytes = info.total_bytes;
    free_bytes = info.free_bytes;
    return true;
}

} // namespace platform
