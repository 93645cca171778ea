/*
 * Tells whether a position falls inside a carved file, by binary search over extents sorted by
 * offset.
 */
#include "recovery/names/file_origin.h"

#include <algorithm>

namespace names {

bool inside_carved(const std::vector<carved_extent>& carved, uint64_t position)
{
    auto after = std::upper_bound(carved.begin(), carved.end(), position,
                                  [](uint64_t p, const carved_extent& e) { return p < e.offset; });
    // An extent at 1000 of 500 bytes holds 1499 but not 1500.
    return after != carved.begin() && position - std::prev(after)->offset < std::prev(after)->size;
}

} // namespace names
