// Where end signatures lie on the scanned device, shared by every walk of a
// scan: each stretch of the device is searched once for a signature, however
// many candidates look for one there.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace libcarve {

class mark_index {
public:
    static constexpr uint64_t stretch = 1u << 20;
    static constexpr uint64_t npos = UINT64_MAX;

    // The first `needle` that starts at or after `offset` within the stretch
    // holding `offset` (it may end in the next one), or npos.
    uint64_t next(platform::byte_source& device, std::string_view needle, uint64_t offset);

private:
    // Every start of `needle` in stretch `index`.
    static std::vector<uint64_t> search(platform::byte_source& device, std::string_view needle, uint64_t index);

    std::mutex mutex_;
    std::map<std::pair<std::string, uint64_t>, std::vector<uint64_t>> marks_;
};

} // namespace libcarve
