#include "volume_source.h"

#include "platform/handle_source.h"
#include "platform/volumes.h"

namespace ntscan {

std::unique_ptr<platform::byte_source> open_volume_source(uint32_t disk, uint32_t partition)
{
    std::string volume = platform::volumes::volume_for_partition(disk, partition);
    if (volume.empty()) return nullptr;
    if (volume.back() == '\\') volume.pop_back();
    return platform::open_handle_source(volume);
}

} // namespace ntscan
