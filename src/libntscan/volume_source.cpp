/*
 * Looks up the platform's volume for a disk and partition and opens it for reading, returning
 * nullptr when no volume is found.
 */
#include "volume_source.h"

#include "platform/open_bytes.h"
#include "platform/volumes.h"

namespace ntscan {

std::unique_ptr<platform::byte_source> open_volume_source(uint32_t disk, uint32_t partition)
{
    const std::string volume = platform::volumes::volume_for_partition(disk, partition);
    if (volume.empty()) return nullptr;
    return platform::open_bytes(volume, platform::device::generic_read).bytes;
}

} // namespace ntscan
