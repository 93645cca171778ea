// Follows a raw deflate stream to its end without keeping its output: every
// code is decoded and every distance checked against what came before.
#pragma once

#include "libcarve/reader.h"

#include <cstdint>

namespace libcarve {

struct deflate_end {
    bool ok = false;
    uint64_t end = 0;    // offset one past the stream's last byte
    uint64_t output = 0; // bytes the stream inflates to
    uint64_t handed_over = 0; // bit where a walk of the far part took over; 0: walked alone
};

// Past `split_after` bytes, where the reader's source offers a second
// reader, the far part of the stream is walked on a second thread.
deflate_end walk_deflate(reader& r, uint64_t at, uint64_t split_after = 16 << 20);

} // namespace libcarve
