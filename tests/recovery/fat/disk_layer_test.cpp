// The disk layer over disk images of the image backend.
#include "platform/debug_log.h"
#include "platform/device_table.h"
#include "platform/memory_backend.h"
#include "recovery/fat/disk_layer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace test_support;

class disk_table : public ::testing::Test {
protected:
    // The disk layer is started once for the whole suite, before any test rescans.
    static void SetUpTestSuite() { disk_startup(); }

    // A 1 MiB image whose every sector begins with its own number.
    std::string make_image(const std::string& name)
    {
        // 1 MiB is 2048 sectors of 512 bytes, so valid sector numbers are 0 to 2047.
        const std::string path = dir_.file(name);
        make_sparse_file(path, 1 << 20);
        // Each sector starts with its number's low byte, its high byte, 0x5A and the inverted low
        // byte; for sector 5 that is 05 00 5A FA.
        for (uint32_t sector = 0; sector < 2048; ++sector)
            write_bytes(path, sector * 512ull,
                        {uint8_t(sector), uint8_t(sector >> 8), 0x5A, uint8_t(~sector)});
        return path;
    }

    scratch_dir dir_;
};

TEST_F(disk_table, a_disk_that_cannot_be_opened_is_skipped_and_the_next_one_kept)
{
    const std::string log = dir_.file("debug.log");
    platform::set_debug_log(log);
    // Going by the expected log, the "@4096" path shows as Not Ready and the empty path fails to
    // open. Neither failure removes its slot, so c.img stays disk 3.
    use_disks({make_image("a.img"), make_image("b.img") + "@4096", "", make_image("c.img")});
    // Stdout is captured to show that the rescan reports only to the debug log.
    testing::internal::CaptureStdout();
    EXPECT_EQ(disk_rescan(), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Logging is switched off before the log file is read back.
    platform::set_debug_log("");
    const auto bytes = read_file(log);
    EXPECT_EQ(
        std::string(bytes.begin(), bytes.end()),
        "Disk# 0 <== \\\\.\\PhysicalDrive0 (1MB, 512 bytes * 2048 sectors)\n"
        "Disk# 1 <== \\\\.\\PhysicalDrive1 (Not Ready)\n"
        "Disk# 2 <== \\\\.\\PhysicalDrive2 (Not Opened: \\\\.\\PhysicalDrive2: its size cannot be read)\n"
        "Disk# 3 <== \\\\.\\PhysicalDrive3 (1MB, 512 bytes * 2048 sectors)\n");

    // Both kinds of failure query as exactly disk_not_ready, and reads from them, or from a disk
    // past the table, give disk_unavailable.
    EXPECT_EQ(disk_query(0) & disk_not_ready, 0);
    EXPECT_EQ(disk_query(1), disk_not_ready);
    EXPECT_EQ(disk_query(2), disk_not_ready);
    EXPECT_EQ(disk_query(3) & disk_not_ready, 0);
    uint8_t sector[512];
    EXPECT_EQ(disk_read_sectors(1, sector, 0, 1), disk_unavailable);
    EXPECT_EQ(disk_read_sectors(2, sector, 0, 1), disk_unavailable);
    ASSERT_EQ(disk_read_sectors(3, sector, 5, 1), disk_done);
    EXPECT_EQ(sector[0], 5);
    EXPECT_EQ(disk_read_sectors(4, sector, 0, 1), disk_unavailable);
}

TEST_F(disk_table, sectors_are_read_whole)
{
    use_disks({make_image("a.img")});
    ASSERT_EQ(disk_rescan(), 1);
    struct read_case {
        uint32_t sector;
        unsigned count;
        int expected;
    };
    // Counts up to 128 are accepted, and 129 or more are a bad parameter. A read running past the
    // last sector is a device error: 2047 plus 2 sectors ends at 2049, beyond 2048.
    const read_case cases[] = {
        {0, 1, disk_done},     {7, 128, disk_done},         {2047, 1, disk_done},
        {0, 129, disk_bad_parameter}, {0, 256, disk_bad_parameter},
        {2047, 2, disk_device_error}, {0xFFFFFFFF, 1, disk_device_error},
    };
    std::vector<uint8_t> buffer(256 * 512);
    for (const read_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sector << " x " << c.count);
        // 0xEE filler shows whether a failed read copied anything.
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        EXPECT_EQ(disk_read_sectors(0, buffer.data(), c.sector, c.count), c.expected);
        if (c.expected != disk_done) {
            EXPECT_EQ(buffer[0], 0xEE); // nothing copied
            continue;
        }
        for (unsigned i = 0; i < c.count; ++i) {
            const uint32_t n = c.sector + i;
            const uint8_t* s = &buffer[i * 512];
            // Bytes 0 and 1 rebuild the sector number and byte 3 is its inverse; with 7 x 128 the
            // last sector is 134, so bytes 86 00 and 79.
            ASSERT_EQ(s[0] | s[1] << 8, int(n));
            ASSERT_EQ(s[3], uint8_t(~n));
        }
    }
}

// Disks 1 and up are watched; disk 0 never is.
TEST_F(disk_table, removed_media_become_not_ready)
{
    const std::string first = make_image("a.img");
    const std::string second = make_image("b.img");
    use_disks({first, second});
    ASSERT_EQ(disk_rescan(), 2);
    uint8_t sector[512];
    ASSERT_EQ(disk_read_sectors(1, sector, 0, 1), disk_done);

    // Renaming the image away stands for pulling the media out. The watcher notices on its own
    // schedule, so the test polls for up to 10 s.
    std::filesystem::rename(first, first + ".gone");
    std::filesystem::rename(second, second + ".gone");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(disk_status(1) & disk_not_ready) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The status must be exactly disk_not_ready, with no other bits set.
    EXPECT_EQ(disk_status(1), disk_not_ready);
    EXPECT_EQ(disk_read_sectors(1, sector, 0, 1), disk_unavailable);
    // Two more rounds of the watcher.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Although a.img is gone too, disk 0 must stay ready and readable.
    EXPECT_EQ(disk_status(0) & disk_not_ready, 0);
    EXPECT_EQ(disk_read_sectors(0, sector, 0, 1), disk_done);

    // Back again after a rescan, or a query that succeeds.
    std::filesystem::rename(first + ".gone", first);
    std::filesystem::rename(second + ".gone", second);
    // A query that succeeds restores disk 1 without waiting for a rescan.
    EXPECT_EQ(disk_query(1) & disk_not_ready, 0);
    EXPECT_EQ(disk_read_sectors(1, sector, 0, 1), disk_done);
    EXPECT_EQ(disk_rescan(), 2);
    EXPECT_EQ(disk_status(1) & disk_not_ready, 0);
}

TEST_F(disk_table, rescan_forgets_disks_that_are_gone)
{
    use_disks({make_image("a.img"), make_image("b.img")});
    ASSERT_EQ(disk_rescan(), 2);
    // The new list has one disk, so slot 1 from the earlier list must become unavailable.
    use_disks({make_image("c.img")});
    EXPECT_EQ(disk_rescan(), 1);
    uint8_t sector[512];
    EXPECT_EQ(disk_read_sectors(1, sector, 0, 1), disk_unavailable);
    EXPECT_EQ(disk_status(1), disk_not_ready);
    EXPECT_EQ(disk_read_sectors(0, sector, 0, 1), disk_done);
}

// Disks held in memory are read like images, from the next rescan on.
TEST_F(disk_table, disks_in_memory_are_read_from_the_next_rescan)
{
    std::vector<uint8_t> bytes(2048 * 512);
    for (size_t i = 0; i < bytes.size(); i += 512)
        bytes[i] = uint8_t(0xA0 + i / 512);
    use_disks({make_image("a.img")});
    ASSERT_EQ(disk_rescan(), 1);
    // Swapping the backend alone changes nothing that is already open; only the next rescan picks
    // up the memory disk.
    platform::set_backend(std::make_unique<platform::memory_backend>(
        std::vector<platform::memory_disk>{{"memory", bytes}}));
    uint8_t sector[512];
    ASSERT_EQ(disk_read_sectors(0, sector, 5, 1), disk_done);
    EXPECT_EQ(sector[0], 5) << "the image until the rescan";
    ASSERT_EQ(disk_rescan(), 1);
    ASSERT_EQ(disk_read_sectors(0, sector, 5, 1), disk_done);
    EXPECT_EQ(sector[0], 0xA5);
    EXPECT_EQ(disk_read_sectors(0, sector, 2047, 2), disk_device_error) << "past its end";
}

} // namespace
