// An image's bytes as its ddrescue map allows: a read that touches a stretch
// the map does not mark finished fails as a whole with EIO, as a read over a
// bad sector of the disk would have; callers narrow down themselves.
#pragma once

#include "platform/ddrescue_map.h"
#include "platform/device_bytes.h"

namespace platform {

class rescued_bytes final : public device_bytes {
public:
    rescued_bytes(std::unique_ptr<device_bytes> image, ddrescue_map map)
        : image_(std::move(image)), map_(std::move(map)) {}

    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override;
    bool write(uint64_t offset, const void* buffer, size_t length, size_t& done) override
    {
        return image_->write(offset, buffer, length, done);
    }
    uint64_t size() const override { return image_->size(); }
    uint32_t sector_size() const override { return image_->sector_size(); }

private:
    std::unique_ptr<device_bytes> image_;
    ddrescue_map map_;
};

} // namespace platform
