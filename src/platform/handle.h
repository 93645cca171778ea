// What a device handle holds: the bytes it reads and writes, the window of
// them that the opened name covers, and the disk beneath.
#pragma once

#include "platform/device.h"
#include "platform/device_backend.h"

#include <cstdint>
#include <memory>

namespace platform::device {

class handle {
public:
    enum kind_t { disk, volume, file };

    kind_t kind = file;
    unsigned access = query_only;
    std::unique_ptr<device_bytes> bytes; // null for query-only opens
    uint64_t base = 0;   // where the window starts in the bytes
    uint64_t length = 0; // window size; ordinary files are unbounded
    uint64_t position = 0;
    disk_entry disk_info; // disks and volumes: the disk beneath
    uint32_t disk_number = 0;
    uint32_t partition_number = 0;
};

} // namespace platform::device
