// What tells a volume apart wherever its disk is attached, read from its
// first sectors once when the volumes are listed.
#pragma once

#include "platform/device_backend.h"

#include <string>

namespace platform::detail {

// The volume's file system, the serial number or UUID that file system gave
// it, and its size, where its first sectors hold them; otherwise a hash of
// those sectors and its size. The serial goes with the volume through every
// write and mount, which the sectors around it (FAT tables, free counts, mount
// times) do not. Empty when there is no disk or its first sectors cannot all
// be read, or hold nothing but zeros.
std::string content_identity(device_bytes* disk, const volume_entry& volume);

} // namespace platform::detail
