// Walking the chunks of an IFF-style container (RIFF little-endian, AIFF
// big-endian): a four-character id, a 32-bit size, the data padded to an
// even length.
#pragma once

#include "libcarve/reader.h"

#include <cstdint>

namespace libcarve {

// True when the chunks from `at` fill the container up to `end` exactly
// (the last pad byte may be missing) and hold `required` unless it is null.
bool chunks_fit(reader& r, uint64_t at, uint64_t end, const char* required, bool big_endian);

} // namespace libcarve
