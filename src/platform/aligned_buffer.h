// A zeroed buffer aligned for unbuffered transfers.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

// What unbuffered transfers need of their buffers and offsets.
constexpr size_t transfer_alignment = 4096;

struct aligned_free {
    void operator()(uint8_t* p) const { std::free(p); }
};
using aligned_buffer = std::unique_ptr<uint8_t[], aligned_free>;

// Null when the memory is not there. aligned_alloc takes only whole multiples
// of the alignment, so a smaller or uneven `bytes` is rounded up.
inline aligned_buffer make_aligned_buffer(size_t bytes)
{
    const size_t whole = (bytes + transfer_alignment - 1) / transfer_alignment * transfer_alignment;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(transfer_alignment, whole));
    if (p)
        std::memset(p, 0, whole);
    return aligned_buffer(p);
}

} // namespace platform
