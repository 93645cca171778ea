// A VHD or VHDX image of a virtual machine's disk through libvhdi.
#pragma once

#include "platform/device_bytes.h"

#include <string>

namespace platform {

opened_bytes open_vhdi_bytes(const std::string& path, uint32_t sector_size);

} // namespace platform
