// A VMware disk (a sparse VMDK file, or a descriptor naming its extents) through libvmdk.
#pragma once

#include "platform/device_bytes.h"

#include <string>

namespace platform {

opened_bytes open_vmdk_bytes(const std::string& path, uint32_t sector_size);

} // namespace platform
