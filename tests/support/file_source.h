// A stretch of an image file as a byte source; it records how far it was
// asked to read.
#pragma once

#include "platform/bytes/byte_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace test_support {

// Reads a window of length_ bytes that starts at base_ in the file.
class file_source final : public platform::byte_source {
public:
    file_source(std::string path, uint64_t base, uint64_t length, uint32_t sector = 512)
        : path_(std::move(path)), base_(base), length_(length), sector_(sector) {}

    // Reopens the file on every call, so no descriptor is held between reads.
    bool read(uint64_t offset, void* buffer, size_t length) override
    {
        // Records the end of the request before the bounds check, so refused reads also count
        // toward furthest.
        furthest = std::max(furthest, offset + length);
        // Written as two comparisons so that offset + length cannot overflow.
        if (offset > length_ || length > length_ - offset)
            return false;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        // A short read counts as a failure.
        const bool ok = fd >= 0 && ::pread(fd, buffer, length, off_t(base_ + offset)) == ssize_t(length);
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    uint64_t size() const override { return length_; }
    uint32_t sector_size() const override { return sector_; }

    uint64_t furthest = 0;

private:
    std::string path_;
    uint64_t base_;
    uint64_t length_;
    uint32_t sector_;
};

} // namespace test_support
