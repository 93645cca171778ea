/*
 * Writes ddrescue mapfiles with save_ddrescue_map and reads them back, and checks that ddrescuelog
 * agrees when it can run. It also checks that image_file stores written data while leaving
 * all-zero pages unallocated in the sparse file.
 */
#include "platform/ddrescue_map_writer.h"
#include "platform/image_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace platform;

namespace {

// Blocks are start, end and status, contiguous from 0; the last lies past 2^32, so positions need
// 64 bits.
const std::vector<ddrescue_block> blocks = {
    {0, 0x10000, '+'}, {0x10000, 0x10200, '-'}, {0x10200, 0x20000, '/'},
    {0x20000, 0x30000, '*'}, {0x30000, 0x100000000, '?'}, {0x100000000, 0x100000400, '+'}};

} // namespace

TEST(ddrescue_map_writer, writes_what_our_reader_and_ddrescuelog_read_back)
{
    test_support::scratch_dir dir;
    const std::string map = dir.file("disk.map");
    ASSERT_EQ(save_ddrescue_map(map, blocks, {0x20000, '-', 3}), "");
    const ddrescue_map_reading reading = read_ddrescue_map(map);
    ASSERT_EQ(reading.error, "");
    EXPECT_EQ(reading.blocks, blocks);
    EXPECT_EQ(reading.position.pos, 0x20000u);
    EXPECT_EQ(reading.position.status, '-');
    EXPECT_EQ(reading.position.pass, 3u);
    // A successful save leaves no file named after the map plus .new.
    EXPECT_FALSE(std::filesystem::exists(map + ".new"));

    if (test_support::can_check_with("ddrescuelog")) {
        // Its list of the bad sectors, one number a line, in 512-byte sectors.
        EXPECT_EQ(test_support::output_of("ddrescuelog -b512 -l- '" + map + "'"), "128\n");
        // The '/' block from 0x10200 to 0x20000 covers sectors 0x81 up to but not including 0x100.
        EXPECT_EQ(test_support::output_of("ddrescuelog -b512 -l/ '" + map + "'"), [] {
            std::string lines;
            for (int s = 0x81; s < 0x100; ++s)
                lines += std::to_string(s) + "\n";
            return lines;
        }());
    }
}

TEST(ddrescue_map_writer, a_new_map_replaces_the_old_one_whole)
{
    test_support::scratch_dir dir;
    const std::string map = dir.file("disk.map");
    // The old file is 100000 bytes, far longer than the new map, so reading back exactly one block
    // shows that none of its tail survived.
    std::ofstream(map) << std::string(100000, '#');
    ASSERT_EQ(save_ddrescue_map(map, {{0, 512, '+'}}, {512, '+', 1}), "");
    EXPECT_EQ(read_ddrescue_map(map).blocks, (std::vector<ddrescue_block>{{0, 512, '+'}}));
    // A folder that does not exist gives a non-empty error text.
    EXPECT_NE(save_ddrescue_map(dir.file("no folder/disk.map"), blocks, {}), "");
}

TEST(image_file, holds_what_was_written_and_leaves_zero_pages_unwritten)
{
    test_support::scratch_dir dir;
    const std::string path = dir.file("out.img");
    std::string why;
    auto image = image_file::open(path, 1 << 20, true, why);
    ASSERT_TRUE(image) << why;
    std::vector<uint8_t> data(256 << 10, 0);
    data[100] = 1;                  // in the first page, not on a page boundary
    data[(128 << 10) + 4095] = 2;   // file offset 128K + 4607: in the image's 34th page
    ASSERT_EQ(image->write(512, data.data(), data.size()), "");
    ASSERT_EQ(image->flush(), "");

    std::vector<uint8_t> expected(1 << 20, 0);
    std::copy(data.begin(), data.end(), expected.begin() + 512);
    EXPECT_EQ(test_support::read_file(path), expected);
    // st_blocks counts 512-byte units, so at most two 4 KiB pages may be allocated for the two
    // nonzero bytes, although the file reads back in full.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The pages of file offsets 612 and 128K + 4607 only.
    EXPECT_LE(uint64_t(st.st_blocks) * 512, 2 * 4096u) << "zero pages written";
}
