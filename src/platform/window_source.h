// The bytes [offset, offset + length) of another source as a source of their
// own: a volume inside its disk.
#pragma once

#include "platform/bytes/byte_source.h"

namespace platform {

class window_source final : public byte_source {
public:
    window_source(byte_source& inner, uint64_t offset, uint64_t length)
        : inner_(inner), offset_(offset), length_(length) {}

    bool read(uint64_t offset, void* buffer, size_t length) override
    {
        return offset <= length_ && length <= length_ - offset &&
               inner_.read(offset_ + offset, buffer, length);
    }
    uint64_t size() const override { return length_; }
    uint32_t sector_size() const override { return inner_.sector_size(); }
    const uint8_t* view(uint64_t offset, size_t& length) override
    {
        length = 0;
        if (offset >= length_)
            return nullptr;
        const uint8_t* bytes = inner_.view(offset_ + offset, length);
        if (length > length_ - offset)
            length = size_t(length_ - offset);
        return bytes;
    }

private:
    byte_source& inner_;
    uint64_t offset_;
    uint64_t length_;
};

} // namespace platform
