// A disk of the device table, read through its byte reader, as a source.
#pragma once

#include "platform/byte_source.h"
#include "platform/device_table.h"

namespace platform::detail {

class reader_source final : public byte_source {
public:
    reader_source(byte_reader read, uint64_t size, uint32_t sector_size)
        : read_(std::move(read)), size_(size), sector_size_(sector_size) {}

    bool read(uint64_t offset, void* buffer, size_t length) override
    {
        return offset <= size_ && length <= size_ - offset && read_(offset, buffer, length);
    }
    uint64_t size() const override { return size_; }
    uint32_t sector_size() const override { return sector_size_; }

private:
    byte_reader read_;
    uint64_t size_;
    uint32_t sector_size_;
};

} // namespace platform::detail
