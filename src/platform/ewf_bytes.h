// An EnCase image (E01, Ex01 and their later segments) through libewf.
#pragma once

#include "platform/device_bytes.h"

#include <string>

namespace platform {

// The image whose first segment is `path`, with the segments beside it.
opened_bytes open_ewf_bytes(const std::string& path, uint32_t sector_size);

} // namespace platform
