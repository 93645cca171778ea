// Big-endian loads from byte buffers (header tests see raw bytes); callers
// check the bounds.
#pragma once

#include <cstdint>

namespace libcarve {

inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

} // namespace libcarve
