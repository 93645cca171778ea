// A volume of a disk, read through the platform's device interface.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <memory>

namespace ntscan {

// The volume of partition `partition` on disk `disk`, or nullptr.
std::unique_ptr<platform::byte_source> open_volume_source(uint32_t disk, uint32_t partition);

} // namespace ntscan
