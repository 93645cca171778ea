/*
 * Checks the bytes a disk or volume name opens to: reads that meet sectors a ddrescue map marks
 * missing, the holes of sparse images, and a volume held to its partition's stretch. Each test
 * hands its images to use_disks, so \\.\PhysicalDrive0 names the first and find_volumes sees its
 * partitions, and empties the list again at the end.
 */
#include "platform/open_bytes.h"
#include "platform/sector_reads.h"
#include "platform/volumes.h"

#include "damaged_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace platform;
using test_support::scratch_dir;

namespace {

// A 64-sector image rescued with sectors [8, 10) and [40, 41) missing.
class rescued_disk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every byte of sector s holds s + 1, so sector 8 holds 9 and a zero can only come from a
        // sector reported unreadable.
        std::vector<uint8_t> bytes(64 * 512);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i / 512 + 1);
        test_support::make_sparse_file(image_, bytes.size());
        test_support::write_bytes(image_, 0, bytes);
        // The map beside the image marks sectors 8 and 9 and sector 40 as not rescued.
        std::ofstream(image_ + ".map") << test_support::ddrescue_mapfile(64 * 512, {{8, 10}, {40, 41}});
        test_support::use_disks({image_});
    }
    void TearDown() override { test_support::use_disks({}); }

    std::unique_ptr<device_bytes> disk()
    {
        // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function; a failed open
        // returns null, which the test then asserts on.
        opened_bytes opened = open_bytes("\\\\.\\PhysicalDrive0", device::generic_read, device::no_buffering);
        EXPECT_TRUE(opened.bytes) << opened.why;
        return std::move(opened.bytes);
    }

    scratch_dir dir_;
    std::string image_ = dir_.file("disk.img");
};

} // namespace

TEST_F(rescued_disk, a_failed_read_names_the_bad_sectors_and_keeps_the_rest)
{
    struct case_t {
        const char* name;
        uint64_t first_sector;
        size_t sectors;
        on_bad_sector mode;
        size_t length;                     // bytes, sectors read
        std::vector<byte_run> unreadable;  // in bytes
    };
    // Unreadable runs are absolute disk offsets. From sector 4 for 60 sectors both bad stretches
    // fall inside; from 40 for 30 only 24 sectors remain before sector 64; fail_fast reports the
    // whole request as one run instead of narrowing it down.
    const case_t cases[] = {
        {"good sectors", 0, 8, on_bad_sector::narrow_down, 8 * 512, {}},
        {"two bad sectors inside", 0, 32, on_bad_sector::narrow_down, 32 * 512, {{8 * 512, 2 * 512}}},
        {"both stretches", 4, 60, on_bad_sector::narrow_down, 60 * 512, {{8 * 512, 1024}, {40 * 512, 512}}},
        {"past the end", 40, 30, on_bad_sector::narrow_down, 24 * 512, {{40 * 512, 512}}},
        {"fast fail", 0, 32, on_bad_sector::fail_fast, 32 * 512, {{0, 32 * 512}}},
        {"fast fail at the end", 36, 30, on_bad_sector::fail_fast, 28 * 512, {{36 * 512, 28 * 512}}},
    };
    const std::unique_ptr<device_bytes> bytes = disk();
    ASSERT_TRUE(bytes);
    for (const case_t& c : cases) {
        // 0xEE marks bytes the read never wrote, so a sector left untouched fails the check below.
        std::vector<uint8_t> buffer(c.sectors * 512, 0xEE);
        const sectors_read got = read_sectors(*bytes, c.first_sector * 512, buffer.data(), buffer.size(), c.mode);
        EXPECT_EQ(got.length, c.length) << c.name;
        EXPECT_EQ(got.unreadable, c.unreadable) << c.name;
        for (size_t s = 0; s < got.length / 512; ++s) {
            const uint64_t at = (c.first_sector + s) * 512;
            bool bad = false;
            for (const byte_run& run : c.unreadable)
                bad |= at >= run.offset && at < run.offset + run.length;
            // Only each sector's first byte is checked: readable ones hold their number plus one,
            // unreadable ones are zeroed, and under fail_fast every sector counts as unreadable.
            EXPECT_EQ(buffer[s * 512], bad ? 0 : uint8_t(c.first_sector + s + 1)) << c.name << " sector " << s;
        }
    }
}

// A sparse image tells where its data lies, its holes left out: the disk
// as the file system keeps it, a volume within its own stretch (a hole to
// its end once its data is passed, though data follows it on the disk).
TEST(open_bytes, the_holes_of_a_sparse_image_show_through_disk_and_volume)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    test_support::make_sparse_file(image, 4 << 20);
    // One partition of type 0x0C from sector 2048 for 2048 sectors, the second of the image's four
    // MiB.
    test_support::write_bytes(image, 0, test_support::mbr_sector({{0x00, 0x0C, 2048, 2048}}));
    // 4 KiB of data at the volume's start, at its middle (1.5 MiB, volume offset 512 KiB) and at 3
    // MiB, past the volume.
    for (uint64_t at : {1 << 20, 3 << 19, 3 << 20})
        test_support::write_bytes(image, at, std::vector<uint8_t>(4096, 1));
    test_support::use_disks({image});
    std::vector<std::string> names;
    ASSERT_TRUE(volumes::find_volumes(names));
    ASSERT_EQ(names.size(), 1u);
    names[0].pop_back();
    opened_bytes disk = open_bytes("\\\\.\\PhysicalDrive0", device::generic_read, device::no_buffering);
    opened_bytes volume = open_bytes(names[0], device::generic_read);
    ASSERT_TRUE(disk.bytes && volume.bytes);

    struct data_case {
        const char* name;
        device_bytes& bytes;
        uint64_t from;
        byte_run data;
    };
    // data_from gives the first data run at or after the offset, in the opener's own offsets:
    // volume offset 4096 finds 1 << 19, disk offset 1.5 MiB. With no data left it returns the end
    // with length 0; from inside a block the run starts there, 4096 - 512 = 3584 bytes.
    const data_case cases[] = {
        {"disk, sector 0", *disk.bytes, 0, {0, 4096}},
        {"disk, past sector 0's block", *disk.bytes, 4096, {1 << 20, 4096}},
        {"disk, inside a block of data", *disk.bytes, (1 << 20) + 512, {(1 << 20) + 512, 3584}},
        {"disk, past its last data", *disk.bytes, (3 << 20) + 4096, {4 << 20, 0}},
        {"volume, its first block", *volume.bytes, 0, {0, 4096}},
        {"volume, its middle", *volume.bytes, 4096, {1 << 19, 4096}},
        {"volume, past its data", *volume.bytes, (1 << 19) + 4096, {1 << 20, 0}},
    };
    for (const data_case& c : cases)
        EXPECT_EQ(c.bytes.data_from(c.from), c.data) << c.name;
    test_support::use_disks({});
}

// A volume's bytes are its stretch of the disk: reads end at its end, and
// nothing is written past it.
TEST(open_bytes, a_volume_is_its_window_of_the_disk)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    test_support::make_sparse_file(image, 4 << 20);
    test_support::write_bytes(image, 0, test_support::mbr_sector({{0x00, 0x0C, 2048, 2048}}));
    test_support::write_bytes(image, 2048 * 512, {'V', 'O', 'L'});
    test_support::use_disks({image});
    std::vector<std::string> names;
    ASSERT_TRUE(volumes::find_volumes(names));
    ASSERT_EQ(names.size(), 1u);
    names[0].pop_back();

    opened_bytes opened = open_bytes(names[0], device::generic_read | device::generic_write);
    ASSERT_TRUE(opened.bytes) << opened.why;
    device_bytes& volume = *opened.bytes;
    // The volume is 2048 sectors, 1 MiB, though the disk is 4 MiB.
    EXPECT_EQ(volume.size(), 2048u * 512);
    uint8_t three[3];
    ASSERT_TRUE(volume.read(0, three, 3));
    EXPECT_EQ(std::string(three, three + 3), "VOL");
    std::vector<uint8_t> tail(1024);
    size_t done = 0;
    // Only the volume's last sector lies from 2047 * 512 on, so a 1024-byte read stops at 512
    // bytes and still succeeds.
    ASSERT_TRUE(volume.read_some(2047 * 512, tail.data(), tail.size(), done));
    EXPECT_EQ(done, 512u);
    // The same stretch as a write fails, and disk sector 4096, the first past the volume at 2048 +
    // 2048, stays zero.
    EXPECT_FALSE(volume.write(2047 * 512, tail.data(), tail.size(), done));
    EXPECT_EQ(test_support::read_bytes(image, 4096 * 512, 512), std::vector<uint8_t>(512, 0));

    const opened_bytes none = open_bytes("\\\\.\\PhysicalDrive7", device::generic_read);
    EXPECT_FALSE(none.bytes);
    // Only one image is listed, so drive 7 opens nothing and why names the path.
    EXPECT_EQ(none.why, "\\\\.\\PhysicalDrive7: no such disk");
    test_support::use_disks({});
}
