#include "disk/sector_map.h"

#include <gtest/gtest.h>

namespace {

using enum cell_state;

} // namespace

// A cell is the worst of its stretch: bad over not tried over rescued; the
// cell being read shows that; a disk of fewer bytes than cells has a cell a byte.
TEST(sector_map, tells_each_cell_by_the_worst_of_its_stretch)
{
    const std::vector<platform::ddrescue_block> blocks = {
        {0, 4, '+'}, {4, 5, '-'}, {5, 8, '?'}, {8, 9, '+'}, {9, 10, '/'}};
    struct case_t {
        size_t cells;
        std::optional<uint64_t> reading_at;
        std::vector<cell_state> expected;
    } cases[] = {
        {5, std::nullopt, {rescued, rescued, bad, not_tried, bad}},
        {5, 6, {rescued, rescued, bad, reading, bad}},
        {2, std::nullopt, {bad, bad}},
        {1, 0, {reading}},
        {20, std::nullopt, {rescued, rescued, rescued, rescued, bad, not_tried, not_tried, not_tried, rescued, bad}},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(sector_map(blocks, c.cells, c.reading_at), c.expected) << c.cells;
    EXPECT_TRUE(sector_map({}, 10, std::nullopt).empty());
}
