// A device of bytes followed by zeros up to a size of its own, that tells
// how many bytes were read from it and holds none in place: what a walk
// reads of a large device shows in `read_so_far`.
#pragma once

#include "platform/bytes/byte_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace libcarve_test {

class counting_source final : public platform::byte_source {
public:
    counting_source(const std::vector<uint8_t>& bytes, uint64_t size) : bytes_(bytes), size_(size) {}
    bool read(uint64_t offset, void* out, size_t length) override
    {
        if (offset > size_ || length > size_ - offset)
            return false;
        read_so_far += length;
        auto* to = static_cast<uint8_t*>(out);
        std::memset(to, 0, length);
        if (offset < bytes_.size())
            std::memcpy(to, bytes_.data() + offset, std::min<uint64_t>(length, bytes_.size() - offset));
        return true;
    }
    uint64_t size() const override { return size_; }

    uint64_t read_so_far = 0;

private:
    const std::vector<uint8_t>& bytes_;
    uint64_t size_;
};

} // namespace libcarve_test
