#include "platform/free_space.h"

#include "platform/fs/probe.h"
#include "platform/volume_source.h"

namespace platform {

bool volume_free_runs(const std::string& volume_path, std::vector<byte_run>& runs)
{
    runs.clear();
    const std::unique_ptr<byte_source> volume = open_volume_source(volume_path);
    return volume && detail::free_runs(*volume, runs);
}

} // namespace platform
