// An open disk or volume read through the device interface, as a source.
#pragma once

#include "platform/bytes/byte_source.h"

namespace platform {

namespace device { class handle; }

class handle_source final : public byte_source {
public:
    // Takes the handle over and closes it. `size` is `unknown_size` where the
    // device does not tell it: its own end then ends the reads.
    handle_source(device::handle* h, uint64_t size, uint32_t sector_size = 512)
        : handle_(h), size_(size), sector_size_(sector_size) {}
    ~handle_source() override;
    handle_source(const handle_source&) = delete;
    handle_source& operator=(const handle_source&) = delete;

    bool read(uint64_t offset, void* buffer, size_t length) override;
    uint64_t size() const override { return size_; }
    uint32_t sector_size() const override { return sector_size_; }

private:
    device::handle* handle_;
    uint64_t size_;
    uint32_t sector_size_;
};

} // namespace platform
