/*
 * Opens the volume read-only and hands its bytes to the file-system free-run reader; runs starts
 * empty on every call.
 */
#include "platform/free_space.h"

#include "platform/fs/probe.h"
#include "platform/open_bytes.h"

namespace platform {

bool volume_free_runs(const std::string& volume_path, std::vector<byte_run>& runs)
{
    runs.clear();
    const std::unique_ptr<device_bytes> volume = open_bytes(volume_path, device::generic_read).bytes;
    return volume && detail::free_runs(*volume, runs);
}

} // namespace platform
