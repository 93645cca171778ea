/*
 * Opens a volume for reading and wraps the device handle, together with its size and sector size,
 * in a byte source.
 */
#include "platform/volume_source.h"

#include "platform/device.h"
#include "platform/handle_source.h"

namespace platform {

std::unique_ptr<byte_source> open_volume_source(const std::string& path)
{
    device::handle* h = device::open(path, device::generic_read);
    if (!h)
        return nullptr;
    uint64_t size = byte_source::unknown_size;
    partition_information info;
    // Without partition information the size stays unknown_size. Missing geometry, or a geometry
    // of 0 bytes per sector, falls back to 512.
    if (device::partition_info(h, &info))
        size = info.partition_length;
    uint32_t sector_size = 512;
    disk_geometry geometry;
    if (device::drive_geometry(h, &geometry) && geometry.bytes_per_sector != 0)
        sector_size = geometry.bytes_per_sector;
    return std::make_unique<handle_source>(h, size, sector_size);
}

} // namespace platform
