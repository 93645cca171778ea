#include "platform/volume_probe.h"

#include "platform/device.h"
#include "platform/window_source.h"

namespace platform {

bool probe_volume(const device_backend& backend, const volume_entry& volume, detail::fs_info& info)
{
    const std::vector<disk_entry> disks = backend.disks();
    if (volume.disk_number >= disks.size())
        return false;
    const std::unique_ptr<device_bytes> disk =
        backend.open(disks[volume.disk_number], device::generic_read, device::normal).bytes;
    if (!disk)
        return false;
    window_source inside(*disk, volume.start, volume.length);
    return detail::probe_file_system(inside, info);
}

bool probed_free_space(const device_backend& backend, const volume_entry& volume,
                       uint64_t& total_bytes, uint64_t& free_bytes)
{
    detail::fs_info info;
    if (!probe_volume(backend, volume, info))
        return false;
    total_bytes = info.total_bytes;
    free_bytes = info.free_bytes;
    return true;
}

} // namespace platform
