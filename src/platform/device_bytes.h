// The bytes behind an open disk or volume handle, or an ordinary file: read
// exactly as any byte source, and moved in part the way device reads and
// writes report it.
#pragma once

#include "platform/bytes/byte_source.h"

#include <memory>
#include <string>

namespace platform {

class device_bytes : public byte_source {
public:
    // Reads up to `length` bytes at `offset`; `done` is how many, fewer only
    // at the end of the bytes. False on a read error.
    virtual bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) = 0;
    // Writes `length` bytes at `offset` through to the medium; `done` is how
    // many. False on a write error.
    virtual bool write(uint64_t offset, const void* buffer, size_t length, size_t& done) = 0;

    bool read(uint64_t offset, void* buffer, size_t length) override
    {
        size_t done = 0;
        return read_some(offset, buffer, length, done) && done == length;
    }
};

// A disk's or a file's bytes as they were opened, or why they were not.
struct opened_bytes {
    std::unique_ptr<device_bytes> bytes;
    int error = 0;   // the errno of a refused open; 0 when opened
    std::string why; // "cannot open /dev/sdb for reading: Permission denied"; empty when opened
};

} // namespace platform
