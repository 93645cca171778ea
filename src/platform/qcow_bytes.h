// A QEMU copy-on-write image (qcow, qcow2) through libqcow.
#pragma once

#include "platform/device_bytes.h"

#include <string>

namespace platform {

opened_bytes open_qcow_bytes(const std::string& path, uint32_t sector_size);

} // namespace platform
