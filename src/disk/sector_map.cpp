/*
 * Draws a rescue map as a row of equal cells. Each cell starts as rescued, and every block marks
 * each cell it touches, keeping the worse state by the enum's order: rescued, then not_tried, then
 * bad, then reading. So one bad byte makes its whole cell bad.
 */
#include "disk/sector_map.h"

#include <algorithm>

namespace {

cell_state state_of(char status)
{
    switch (status) {
    case '+':
        return cell_state::rescued;
    case '?':
        return cell_state::not_tried;
    default:
        return cell_state::bad;
    }
}

// The cell that holds byte `offset` of a disk of `size` bytes cut into `cells`.
size_t cell_of(uint64_t offset, uint64_t size, size_t cells)
{
    // The 128-bit product keeps offset * cells from wrapping; offset 500 of 1000 bytes in 10 cells
    // gives cell 5.
    return size_t((unsigned __int128)offset * cells / size);
}

} // namespace

std::vector<cell_state> sector_map(const std::vector<platform::ddrescue_block>& blocks, size_t cells,
                                   std::optional<uint64_t> reading_at)
{
    const uint64_t size = blocks.empty() ? 0 : blocks.back().end;
    // There are never more cells than bytes, so each cell covers at least one byte; a map with no
    // blocks gives no cells.
    cells = size_t(std::min<uint64_t>(cells, size));
    std::vector<cell_state> map(cells, cell_state::rescued);
    for (const platform::ddrescue_block& block : blocks) {
        if (block.end <= block.start)
            continue;
        const cell_state state = state_of(block.status);
        for (size_t c = cell_of(block.start, size, cells); c <= cell_of(block.end - 1, size, cells); ++c)
            map[c] = std::max(map[c], state);
    }
    // The reading cell overrides whatever the blocks gave it.
    if (reading_at && *reading_at < size)
        map[cell_of(*reading_at, size, cells)] = cell_state::reading;
    return map;
}
