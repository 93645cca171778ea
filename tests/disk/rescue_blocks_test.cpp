/*
 * Checks rescue_blocks, a list of ddrescue-style blocks covering a disk of a given size, each with
 * one status character. mark splits the blocks it overlaps and joins neighbours of equal status.
 * next finds a status from a position, and bytes_with and areas_with count by status. of_map
 * accepts a map only when its blocks run without gaps from 0 to the disk's size.
 */
#include "disk/rescue_blocks.h"

#include <gtest/gtest.h>

using platform::ddrescue_block;
using blocks = std::vector<ddrescue_block>;

TEST(rescue_blocks, marks_split_and_join_their_neighbours)
{
    struct mark_t {
        uint64_t start, end;
        char status;
    };
    struct case_t {
        const char* name;
        std::vector<mark_t> marks;
        blocks expected;
    } cases[] = {
        {"nothing marked", {}, {{0, 100, '?'}}},
        {"the middle of one block", {{10, 20, '+'}}, {{0, 10, '?'}, {10, 20, '+'}, {20, 100, '?'}}},
        {"its start, then its end", {{0, 10, '+'}, {90, 100, '-'}}, {{0, 10, '+'}, {10, 90, '?'}, {90, 100, '-'}}},
        {"across three blocks", {{10, 20, '+'}, {30, 40, '-'}, {15, 35, '*'}},
         {{0, 10, '?'}, {10, 15, '+'}, {15, 35, '*'}, {35, 40, '-'}, {40, 100, '?'}}},
        {"next to one of its status, joined", {{0, 10, '+'}, {10, 20, '+'}}, {{0, 20, '+'}, {20, 100, '?'}}},
        {"filling a gap between two, all joined", {{0, 10, '+'}, {20, 100, '+'}, {10, 20, '+'}}, {{0, 100, '+'}}},
        {"an empty stretch changes nothing", {{50, 50, '+'}}, {{0, 100, '?'}}},
    };
    for (const case_t& c : cases) {
        // A fresh 100-byte list is one untried '?' block.
        rescue_blocks b(100);
        for (const mark_t& m : c.marks)
            b.mark(m.start, m.end, m.status);
        EXPECT_EQ(b.blocks(), c.expected) << c.name;
    }
}

TEST(rescue_blocks, find_the_next_block_of_a_status_and_count_the_failed_areas)
{
    rescue_blocks b(100);
    b.mark(10, 20, '*');
    b.mark(20, 30, '-');
    b.mark(30, 40, '+');
    b.mark(60, 70, '-');
    // next clips the found block to the start position, so from 5 it returns [5, 10).
    EXPECT_EQ(b.next('?', 0), (ddrescue_block{0, 10, '?'}));
    EXPECT_EQ(b.next('?', 5), (ddrescue_block{5, 10, '?'}));
    // From 10, the blocks up to 40 are marked, so the next '?' is [40, 60).
    EXPECT_EQ(b.next('?', 10), (ddrescue_block{40, 60, '?'}));
    EXPECT_EQ(b.next('-', 25), (ddrescue_block{25, 30, '-'}));
    EXPECT_EQ(b.next('/', 0), std::nullopt);
    // Position 100 is the disk's end, so nothing is found.
    EXPECT_EQ(b.next('?', 100), std::nullopt);
    // '*' at [10, 20) plus '-' at [20, 30) and [60, 70) add up to 30 bytes.
    EXPECT_EQ(b.bytes_with("*/-"), 30u);
    EXPECT_EQ(b.areas_with("*/-"), 2u); // [10, 30) is one area of two statuses
    // Only [30, 40) is finished.
    EXPECT_EQ(b.bytes_with("+"), 10u);
}

TEST(rescue_blocks, take_a_map_only_when_it_covers_the_disk)
{
    const blocks whole = {{0, 50, '+'}, {50, 100, '-'}};
    // The blocks meet end to start and span exactly 0 to 100, so they are taken as they are.
    ASSERT_TRUE(rescue_blocks::of_map(whole, 100));
    EXPECT_EQ(rescue_blocks::of_map(whole, 100)->blocks(), whole);
    EXPECT_FALSE(rescue_blocks::of_map(whole, 200)) << "a map of a smaller disk";
    EXPECT_FALSE(rescue_blocks::of_map(whole, 50)) << "a map of a larger disk";
    EXPECT_FALSE(rescue_blocks::of_map({{0, 50, '+'}, {60, 100, '-'}}, 100)) << "a gap";
    EXPECT_FALSE(rescue_blocks::of_map({{10, 100, '+'}}, 100)) << "not from the start";
    EXPECT_FALSE(rescue_blocks::of_map({}, 100)) << "no blocks";
}
