// A stretch of another source as a source of its own: a volume of a disk.
#pragma once

#include "platform/byte_source.h"

#include <algorithm>

namespace platform {

class window_source final : public byte_source {
public:
    window_source(byte_source& inner, uint64_t start, uint64_t length)
        : inner_(inner), start_(start), length_(length) {}

    bool read(uint64_t offset, void* buffer, size_t length) override
    {
        return offset <= length_ && length <= length_ - offset && inner_.read(start_ + offset, buffer, length);
    }
    uint64_t size() const override { return length_; }
    uint32_t sector_size() const override { return inner_.sector_size(); }
    const uint8_t* view(uint64_t offset, size_t& length) override
    {
        const uint8_t* p = offset < length_ ? inner_.view(start_ + offset, length) : nullptr;
        length = p ? size_t(std::min<uint64_t>(length, length_ - offset)) : 0;
        return p;
    }

private:
    byte_source& inner_;
    uint64_t start_;
    uint64_t length_;
};

} // namespace platform
