// A volume opened by its path, read through the device interface.
#pragma once

#include "platform/bytes/byte_source.h"

#include <memory>
#include <string>

namespace platform {

// The volume `path` names ("\\?\Volume{GUID}", without its trailing
// backslash), its size and sector size as the device tells them; nullptr when
// it cannot be opened.
std::unique_ptr<byte_source> open_volume_source(const std::string& path);

} // namespace platform
