/*
 * Tests the ddrescue mapfile reader. parse_ddrescue_map turns mapfile text into a map of finished
 * areas or an error naming the line. The map then answers whether a stretch was rescued, and
 * read_ddrescue_map reads a file that ddrescue itself wrote. Finished areas are compared as start
 * and end byte pairs.
 */
#include "platform/ddrescue_map.h"
#include "damaged_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::ddrescue_map;
using platform::parse_ddrescue_map;

namespace {

using areas = std::vector<std::pair<uint64_t, uint64_t>>;

// Flattens the map's finished areas into start and end pairs, so whole lists compare with one
// EXPECT_EQ.
areas finished(const ddrescue_map& map)
{
    areas out;
    for (const ddrescue_map::area& a : map.finished())
        out.emplace_back(a.start, a.end);
    return out;
}

} // namespace

TEST(ddrescue_map, reads_the_finished_areas_of_a_mapfile)
{
    // Only '+' blocks count as finished: in the first case 0x10400 + 0xEFC00 ends at 0x100000, and
    // the '-' block between leaves a gap. The first non-comment line of each text is the current
    // position, not a block.
    struct read_case {
        const char* name;
        const char* text;
        areas expected;
    } cases[] = {
        {"hex as ddrescue writes it, comments and a pass",
         "# Mapfile. Created by GNU ddrescue version 1.27\n# current_pos  current_status  current_pass\n"
         "0x00010400     +               1\n#      pos        size  status\n"
         "0x00000000  0x00010000  +\n0x00010000  0x00000400  -\n0x00010400  0x000EFC00  +\n",
         {{0, 0x10000}, {0x10400, 0x100000}}},
        {"decimal, no pass, CRLF, every status not finished", "0 ?\r\n0 512 +\r\n512 512 ?\r\n1024 512 *\r\n"
         "1536 512 /\r\n2048 512 -\r\n2560 512 +\r\n", {{0, 512}, {2560, 3072}}},
        {"adjacent finished blocks join, a gap stays unrescued", "0 F\n0 100 +\n100 100 +\n300 50 +\n",
         {{0, 200}, {300, 350}}},
        {"no blocks: nothing rescued", "# empty\n0x0 ?\n", {}},
    };
    for (const read_case& c : cases) {
        const auto reading = parse_ddrescue_map(c.text);
        EXPECT_EQ(reading.error, "") << c.name;
        EXPECT_EQ(finished(reading.map), c.expected) << c.name;
    }
}

TEST(ddrescue_map, refuses_malformed_files_naming_the_line)
{
    // The current status accepts F and G, but a block status does not. 0xFFFFFFFFFFFFFFFF + 2
    // wraps past 2^64, and a block at 256 starts inside the one ending at 512, so both are
    // refused. Line numbers count comment lines too.
    struct bad_case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no current-position line: not a ddrescue mapfile"},
        {"# only comments\n", "no current-position line: not a ddrescue mapfile"},
        {"0x0 +\n0x0 0x200 +\n0x200 0x200\n", "line 3: expected a block \"pos size status\""},
        {"0x0 X 1\n", "line 1: current status is not one of ? * / - F G +"},
        {"zz +\n", "line 1: current position is not a number"},
        {"0 + 1 extra\n", "line 1: expected the current position \"pos status [pass]\""},
        {"0 +\n0x 0x200 +\n", "line 2: block position is not a number"},
        {"0 +\n0 12ab +\n", "line 2: block size is not a number or runs past 2^64"},
        {"0 +\n0xFFFFFFFFFFFFFFFF 2 +\n", "line 2: block size is not a number or runs past 2^64"},
        {"0 +\n0 0x10000000000000000 +\n", "line 2: block size is not a number or runs past 2^64"},
        {"0 +\n0 512 F\n", "line 2: block status is not one of ? * / - +"},
        {"0 +\n0 512 +\n# gap\n256 512 +\n", "line 4: block overlaps or precedes the one before it"},
    };
    for (const bad_case& c : cases)
        EXPECT_EQ(parse_ddrescue_map(c.text).error, c.error) << c.text;
}

TEST(ddrescue_map, answers_whether_a_stretch_was_rescued)
{
    // The areas are [0, 1024) and [2048, 4096), and a stretch is rescued only when it lies wholly
    // inside one of them. So 512 + 513 ends one byte past the first area and 2047 + 2 straddles
    // the gap, while a zero-length stretch inside an area counts as rescued.
    const ddrescue_map map({{0, 1024}, {2048, 4096}});
    struct ask {
        uint64_t offset, length;
        bool rescued;
    } asks[] = {
        {0, 1024, true},    {512, 512, true},  {512, 513, false}, {1024, 1, false},
        {2047, 2, false},   {2048, 2048, true}, {4095, 1, true},  {4096, 1, false},
        {3000, 0, true},
    };
    for (const ask& a : asks)
        EXPECT_EQ(map.rescued(a.offset, a.length), a.rescued) << a.offset << "+" << a.length;
}

// ddrescue's test mode fails reads where a given map says so: the mapfile it
// writes of that rescue must read back as the same bad areas.
TEST(ddrescue_map, reads_what_ddrescue_writes)
{
    if (!test_support::have_program("ddrescue"))
        return test_support::skip_missing("ddrescue");
    test_support::scratch_dir dir;
    test_support::make_sparse_file(dir.file("in.img"), 1 << 20);
    // Marks bad sectors 128-129 and 1000-1099 of a 1 MiB input; with -H, ddrescue fails its reads
    // there, so its output map marks everything else finished.
    std::ofstream(dir.file("test.map")) << test_support::ddrescue_mapfile(1 << 20, {{128, 130}, {1000, 1100}});
    ASSERT_EQ(test_support::run("ddrescue -q -H '" + dir.file("test.map") + "' '" + dir.file("in.img") + "' '" +
                                dir.file("out.img") + "' '" + dir.file("out.map") + "'"),
              0);
    const auto reading = platform::read_ddrescue_map(dir.file("out.map"));
    ASSERT_EQ(reading.error, "");
    // The finished areas, in sectors times 512, are the three stretches around the two bad ranges,
    // the last ending at 1 MiB.
    EXPECT_EQ(finished(reading.map), (areas{{0, 128 * 512}, {130 * 512, 1000 * 512}, {1100 * 512, 1 << 20}}));
}
