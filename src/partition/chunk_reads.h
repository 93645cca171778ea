// The search's reads: a chunk of sectors at a time, told apart from the
// disk's end, with a failed chunk read again sector by sector.
#pragma once

#include "platform/device.h"

#include <cstdint>
#include <vector>

struct chunk_read {
    uint32_t sectors = 0;             // sectors from the chunk's first up to the disk's end, at most the chunk
    std::vector<uint32_t> unreadable; // of those, the ones that failed, ascending: zeros in the buffer
};

// Reads `count` sectors from sector `first` into `chunk` (aligned for
// unbuffered reads); whatever lies beyond the disk's end is zeros.
chunk_read read_chunk(platform::device::handle* disk, uint64_t first, uint8_t* chunk, uint32_t count);
