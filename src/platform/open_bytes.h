// The one way code above the platform reads and writes a disk, a volume or a
// file: as its bytes, opened by the name the device interface takes.
#pragma once

#include "platform/device.h"
#include "platform/device_bytes.h"

#include <string>

namespace platform {

// "\\.\PhysicalDriveN", "\\?\Volume{GUID}" (a volume's bytes are its stretch
// of its disk, from 0 to its length) or an ordinary file, with device::open's
// access, flags and disposition; why not, when it cannot be opened.
opened_bytes open_bytes(const std::string& path, unsigned desired_access,
                        unsigned flags = device::normal, unsigned creation = device::open_existing);

} // namespace platform
