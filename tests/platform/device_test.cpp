/*
 * Tests the device layer against disk images. test_support::use_disks lists image files, and
 * \\.\PhysicalDrive0 opens the first of them, so reads, writes, geometry and medium checks go to
 * that file. An @sector-size or @map= suffix on the listed entry, or a .map file beside the image,
 * changes sector size or makes unrescued sectors fail reads with EIO. Ordinary paths open as plain
 * files.
 */
#include "platform/device.h"
#include "damaged_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace platform;
using test_support::scratch_dir;

namespace {

// Lists an 8 MiB + 100 byte sparse image as drive 0, with a 4 KiB pattern where byte i = i * 7 +
// 3, placed at 1 MiB. TearDown empties the list so later tests start with no disks.
struct image_disk : ::testing::Test {
    scratch_dir dir;
    std::string image = dir.file("disk.img");

    void SetUp() override
    {
        test_support::make_sparse_file(image, 8 * 1024 * 1024 + 100);
        std::vector<uint8_t> pattern(4096);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = uint8_t(i * 7 + 3);
        test_support::write_bytes(image, 1024 * 1024, pattern);
        test_support::use_disks({image});
    }
    void TearDown() override { test_support::use_disks({}); }
};

} // namespace

TEST_F(image_disk, reads_at_the_position_and_short_at_the_end)
{
    device::handle* h = device::open("\\\\.\\PhysicalDrive0", device::generic_read, device::no_buffering);
    ASSERT_NE(h, nullptr);
    alignas(4096) static uint8_t buffer[8192];
    uint32_t got = 0;
    ASSERT_TRUE(device::seek(h, 1024 * 1024));
    ASSERT_TRUE(device::read(h, buffer, 4096, &got));
    EXPECT_EQ(got, 4096u);
    // Pattern byte 1 is 1 * 7 + 3 = 10.
    EXPECT_EQ(buffer[1], uint8_t(10));

    // An unaligned position goes through the buffered descriptor.
    ASSERT_TRUE(device::seek(h, 1024 * 1024 + 1));
    ASSERT_TRUE(device::read(h, buffer + 1, 512, &got));
    EXPECT_EQ(buffer[1], uint8_t(10));

    // 412 bytes before 8 MiB leaves 412 + 100 = 512 bytes to the end, so an 8192-byte read returns
    // 512 and the next read succeeds with 0.
    ASSERT_TRUE(device::seek(h, 8 * 1024 * 1024 - 412));
    ASSERT_TRUE(device::read(h, buffer, 8192, &got));
    EXPECT_EQ(got, 512u);
    ASSERT_TRUE(device::read(h, buffer, 8192, &got));
    EXPECT_EQ(got, 0u);
    device::close(h);
}

TEST_F(image_disk, query_only_opens_give_geometry_but_no_data)
{
    device::handle* h = device::open("\\\\.\\PhysicalDrive0", device::query_only);
    ASSERT_NE(h, nullptr);
    disk_geometry g;
    ASSERT_TRUE(device::drive_geometry(h, &g));
    EXPECT_EQ(g.bytes_per_sector, 512u);
    EXPECT_EQ(g.tracks_per_cylinder, 255u);
    EXPECT_EQ(g.sectors_per_track, 63u);
    // 8388708 bytes over one 255 * 63 * 512 = 8225280-byte cylinder rounds down to 1.
    EXPECT_EQ(g.cylinders, 1);
    uint8_t byte;
    uint32_t got;
    EXPECT_FALSE(device::read(h, &byte, 1, &got));
    device::close(h);
}

TEST_F(image_disk, writes_need_write_access_and_stay_inside_the_disk)
{
    std::vector<uint8_t> sector(512, 0xAB);
    uint32_t done = 0;
    device::handle* ro = device::open("\\\\.\\PhysicalDrive0", device::generic_read);
    ASSERT_NE(ro, nullptr);
    EXPECT_FALSE(device::write(ro, sector.data(), 512, &done));
    device::close(ro);

    device::handle* rw = device::open("\\\\.\\PhysicalDrive0",
                                      device::generic_read | device::generic_write, device::no_buffering);
    ASSERT_NE(rw, nullptr);
    // This position is 256 bytes before the end, so a 512-byte write would pass the image's end
    // and is refused whole.
    ASSERT_TRUE(device::seek(rw, 8 * 1024 * 1024 + 100 - 256));
    EXPECT_FALSE(device::write(rw, sector.data(), 512, &done));
    ASSERT_TRUE(device::seek(rw, 0));
    ASSERT_TRUE(device::write(rw, sector.data(), 512, &done));
    EXPECT_EQ(done, 512u);
    device::close(rw);
    EXPECT_EQ(test_support::read_bytes(image, 0, 512), sector);
}

TEST_F(image_disk, names_that_resolve_to_nothing_fail)
{
    // Only drive 0 is listed; a drive with no number, a number with trailing text and a volume
    // path all fail to open.
    for (const char* path : {"\\\\.\\PhysicalDrive1", "\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive0x",
                             "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\"})
        EXPECT_EQ(device::open(path, device::generic_read), nullptr) << path;
}

TEST_F(image_disk, a_removed_image_fails_the_medium_check)
{
    device::handle* h = device::open("\\\\.\\PhysicalDrive0", device::generic_read);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(device::check_verify(h));
    // Removing the file under an open handle makes later medium checks and geometry queries fail.
    std::filesystem::remove(image);
    EXPECT_FALSE(device::check_verify(h));
    disk_geometry g;
    EXPECT_FALSE(device::drive_geometry(h, &g));
    device::close(h);
}

TEST(image_geometry, follows_the_size_and_the_sector_size)
{
    struct row {
        uint64_t size;
        const char* suffix;
        uint32_t bytes, heads, sectors;
        int64_t cylinders;
    };
    // 1024 full cylinders plus 511 bytes still give 1024. An image under one 255-head cylinder
    // switches to 64 heads of 32 sectors, so 8225279 bytes give 7 cylinders of 1 MiB. The @4096
    // suffix makes 4096-byte sectors, and 64 GiB / 65802240 bytes gives 1044 cylinders.
    const row rows[] = {
        {1024ULL * 255 * 63 * 512 + 511, "", 512, 255, 63, 1024},
        {255ULL * 63 * 512 - 1, "", 512, 64, 32, 255ULL * 63 * 512 / (64 * 32 * 512)},
        {64ULL << 30, "@4096", 4096, 255, 63, int64_t((64ULL << 30) / (255 * 63 * 4096ULL))},
    };
    scratch_dir dir;
    for (const row& r : rows) {
        const std::string image = dir.file("g.img");
        test_support::make_sparse_file(image, r.size);
        test_support::use_disks({image + r.suffix});
        device::handle* h = device::open("\\\\.\\PhysicalDrive0", device::query_only);
        ASSERT_NE(h, nullptr);
        disk_geometry g;
        ASSERT_TRUE(device::drive_geometry(h, &g));
        EXPECT_EQ(g.bytes_per_sector, r.bytes);
        EXPECT_EQ(g.tracks_per_cylinder, r.heads);
        EXPECT_EQ(g.sectors_per_track, r.sectors);
        EXPECT_EQ(g.cylinders, r.cylinders) << r.size;
        device::close(h);
    }
    test_support::use_disks({});
}

TEST(ordinary_files, are_created_and_read_back)
{
    scratch_dir dir;
    const std::string path = dir.file("out.bin");
    device::handle* out = device::open(path, device::generic_write, device::normal, device::create_always);
    ASSERT_NE(out, nullptr);
    uint32_t done = 0;
    ASSERT_TRUE(device::write(out, "hello", 5, &done));
    device::close(out);
    device::handle* in = device::open(path, device::generic_read);
    ASSERT_NE(in, nullptr);
    char text[8] = {};
    ASSERT_TRUE(device::read(in, text, 8, &done));
    EXPECT_EQ(done, 5u);
    EXPECT_STREQ(text, "hello");
    device::close(in);
    // A directory path does not open.
    EXPECT_EQ(device::open(dir.path().string(), device::generic_read), nullptr);
}

// A rescued image reads as the disk did: what its ddrescue map does not mark
// finished fails with EIO, a read over good and bad sectors as a whole.
TEST(rescued_image, reads_fail_over_the_sectors_its_map_marks_unrescued)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    test_support::make_sparse_file(image, 64 * 512);
    // Sectors 8 and 9 of the 64-sector image are marked unrescued.
    std::ofstream(dir.file("bad.map")) << test_support::ddrescue_mapfile(64 * 512, {{8, 10}});
    struct map_case {
        const char* name;
        std::string entry;
        bool mapped;
    } cases[] = {
        {"named in the entry", image + "@map=" + dir.file("bad.map"), true},
        {"named after the sector size", image + "@512@map=" + dir.file("bad.map"), true},
        {"beside the image", image, true},
        {"none", dir.file("other.img"), false},
    };
    // The map beside the image is found as the image path plus .map. other.img is a copy with no
    // map beside it, so the last case reads every sector.
    std::filesystem::copy_file(dir.file("bad.map"), image + ".map");
    std::filesystem::copy_file(image, dir.file("other.img"));
    for (const map_case& c : cases) {
        test_support::use_disks({c.entry});
        device::handle* h = device::open("\\\\.\\PhysicalDrive0", device::generic_read, device::no_buffering);
        ASSERT_NE(h, nullptr) << c.name << ": " << device::last_open_error();
        alignas(4096) static uint8_t buffer[4096];
        uint32_t got = 0;
        const auto read_at = [&](uint64_t sector, uint32_t sectors) {
            // errno is cleared so that an EIO seen afterwards belongs to this read.
            errno = 0;
            return device::seek(h, sector * 512) && device::read(h, buffer, sectors * 512, &got);
        };
        EXPECT_TRUE(read_at(0, 8)) << c.name;
        EXPECT_TRUE(read_at(10, 8)) << c.name;
        EXPECT_EQ(read_at(8, 1), !c.mapped) << c.name;
        if (c.mapped) {
            EXPECT_EQ(errno, EIO) << c.name;
        }
        // Sectors 4 to 11 include both bad ones, so the whole eight-sector read fails rather than
        // returning its good part.
        EXPECT_EQ(read_at(4, 8), !c.mapped) << c.name;
        EXPECT_TRUE(read_at(60, 8)) << c.name; // short at the end, past the map
        // From sector 60 only 4 of the 64 sectors remain, so got is 4 * 512.
        EXPECT_EQ(got, 4u * 512) << c.name;
        device::close(h);
    }
    test_support::use_disks({});
}

TEST(rescued_image, a_malformed_map_refuses_the_open_naming_the_line)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    test_support::make_sparse_file(image, 64 * 512);
    std::ofstream(image + ".map") << "0 +\n0 0x200 +\n0x200 0x200 ok\n";
    test_support::use_disks({image});
    // The third line's status 'ok' is not a block status, so the open fails and last_open_error
    // prefixes the mapfile path to the parser's message.
    EXPECT_EQ(device::open("\\\\.\\PhysicalDrive0", device::generic_read), nullptr);
    EXPECT_EQ(device::last_open_error(),
              "mapfile " + image + ".map line 3: block status is not one of ? * / - +");
    test_support::use_disks({});
}
