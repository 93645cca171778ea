// Reads that go on past bad sectors and say which ones failed, so that no
// caller narrows a failed read down on its own.
#pragma once

#include "platform/bytes/byte_source.h"
#include "platform/device_bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum class on_bad_sector {
    narrow_down, // a failed read is made again in halves, down to single sectors
    fail_fast,   // a failed read is not tried again: all of it counts as unreadable
};

struct sectors_read {
    size_t length = 0;               // bytes the device holds from the offset, at most those asked
    std::vector<byte_run> unreadable; // within them, what could not be read: zeros in the buffer
};

// Reads up to `length` bytes at `offset` into `buffer`, stopping only at the
// device's end.
sectors_read read_sectors(device_bytes& bytes, uint64_t offset, void* buffer, size_t length,
                          on_bad_sector mode = on_bad_sector::narrow_down);

} // namespace platform
