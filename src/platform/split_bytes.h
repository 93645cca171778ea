// A raw image cut into numbered parts ("disk.001", "disk.002", ...), as
// `split` and imaging tools write one: the parts, in order, are the disk.
#pragma once

#include "platform/device_bytes.h"

#include <string>
#include <vector>

namespace platform {

// `path` names the first part of a set: it ends in ".001" (or ".0001", ...).
bool is_first_split_part(const std::string& path);

struct split_parts {
    std::vector<std::string> paths; // the parts in order; empty when refused
    std::string error;              // why the set is refused
};

// The parts of the set whose first part is `first`: each next number while
// there is one. A later part past a missing one refuses the set, since the
// disk would silently come out short.
split_parts find_split_parts(const std::string& first);

class split_bytes final : public device_bytes {
public:
    // The set opened with device::open's access and flags, each part as a
    // disk's backing is.
    static opened_bytes open(const std::string& first, unsigned desired_access, unsigned flags,
                             uint32_t sector_size);

    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override;
    bool write(uint64_t offset, const void* buffer, size_t length, size_t& done) override;
    uint64_t size() const override { return size_; }
    uint32_t sector_size() const override { return sector_size_; }

private:
    struct part {
        std::unique_ptr<device_bytes> bytes;
        uint64_t start = 0; // where in the disk the part begins
        uint64_t length = 0;
    };
    split_bytes(std::vector<part> parts, uint32_t sector_size);
    // Moves bytes part by part, `move` transferring within one part.
    template <class mover>
    bool transfer(uint64_t offset, size_t length, size_t& done, const mover& move);

    std::vector<part> parts_;
    uint64_t size_ = 0;
    uint32_t sector_size_;
};

} // namespace platform
