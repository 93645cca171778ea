#include "platform/free_space.h"

#include "platform/fs/probe.h"
#include "platform/handle_source.h"

namespace platform {

bool volume_free_runs(const std::string& volume_path, std::vector<byte_run>& runs)
{
    runs.clear();
    const std::unique_ptr<handle_source> volume = open_handle_source(volume_path);
    return volume && detail::free_runs(*volume, runs);
}

} // namespace platform
