#include "platform/rescued_bytes.h"

#include <algorithm>
#include <cerrno>

namespace platform {

bool rescued_bytes::read_some(uint64_t offset, void* buffer, size_t length, size_t& done)
{
    done = 0;
    // Past the image's end the read comes back short, as the image's own
    // would: only the part within it must have been rescued.
    const uint64_t end = size();
    const uint64_t within = offset < end ? std::min<uint64_t>(length, end - offset) : 0;
    if (!map_.rescued(offset, within)) {
        errno = EIO;
        return false;
    }
    return image_->read_some(offset, buffer, length, done);
}

} // namespace platform
