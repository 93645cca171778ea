// How far a LUKS2 container's encrypted data reaches, as the segments of its
// header's JSON area say.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <optional>

// The bytes from the container's start to the end of its furthest data
// segment, when every segment has a fixed size. None when a segment's size is
// "dynamic" (it runs to the end of its device), for a LUKS1 header, and when
// the JSON area cannot be read or does not say.
std::optional<uint64_t> luks2_fixed_extent(platform::byte_source& container);
