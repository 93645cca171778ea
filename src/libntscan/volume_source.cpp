#include "volume_source.h"

#include "platform/device.h"
#include "platform/handle_source.h"
#include "platform/volumes.h"

namespace ntscan {

std::unique_ptr<platform::byte_source> open_volume_source(uint32_t disk, uint32_t partition)
{
    std::string volume = platform::volumes::volume_for_partition(disk, partition);
    if (volume.empty()) return nullptr;
    if (volume.back() == '\\') volume.pop_back();
    platform::device::handle* h = platform::device::open(volume, platform::device::generic_read);
    if (!h) return nullptr;
    uint64_t size = platform::byte_source::unknown_size;
    platform::partition_information info;
    if (platform::device::partition_info(h, &info)) size = info.partition_length;
    uint32_t sector_size = 512;
    platform::disk_geometry geometry;
    if (platform::device::drive_geometry(h, &geometry) && geometry.bytes_per_sector != 0)
        sector_size = geometry.bytes_per_sector;
    return std::make_unique<platform::handle_source>(h, size, sector_size);
}

} // namespace ntscan
