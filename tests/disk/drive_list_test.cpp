/*
 * Checks the drive list built from the disk images that test_support::use_disks stands in for
 * physical drives. Each enumerate_drives call rebuilds the list: an empty-path header entry first,
 * then one entry per disk that opens, named by its slot. A disk that cannot be opened is dropped,
 * logged and reported through drives_left_out.
 */
#include "disk/drive_list.h"
#include "platform/debug_log.h"
#include "test_support.h"

#include <gtest/gtest.h>


using test_support::scratch_dir;

namespace {

struct drives : ::testing::Test {
    scratch_dir dir;
    // Makes a sparse image file of `size` bytes, 1 MiB by default, under the scratch folder.
    std::string image(int n, uint64_t size = 1 << 20)
    {
        const std::string path = dir.file("disk" + std::to_string(n) + ".img");
        test_support::make_sparse_file(path, size);
        return path;
    }
    // Clears the disks so that a later test starts with none listed.
    void TearDown() override { test_support::use_disks({}); }
};

QStringList paths()
{
    QStringList out;
    for (const drive_item_s& d : drive_list())
        out << d.path;
    return out;
}

} // namespace

TEST_F(drives, the_header_entry_comes_first_and_a_missing_disk_is_left_out_alone)
{
    const std::string log = dir.file("debug.log");
    platform::set_debug_log(log);
    // The absent image sits in slot 2, so the listed paths skip PhysicalDrive2 and PhysicalDrive3
    // keeps its number.
    test_support::use_disks({image(0), image(1), dir.file("absent.img"), image(3)});
    // Returns 0 even though one disk was left out.
    EXPECT_EQ(enumerate_drives(), 0);
    platform::set_debug_log("");
    EXPECT_EQ(paths(),
              (QStringList{"", "\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive1", "\\\\.\\PhysicalDrive3"}));
    EXPECT_EQ(drive_list()[0].size, 0u);
    EXPECT_FALSE(drive_list()[0].geometry);
    const auto said = test_support::read_file(log);
    const std::string why = "\\\\.\\PhysicalDrive2: cannot open " + dir.file("absent.img") +
                            " for reading: No such file or directory";
    EXPECT_EQ(std::string(said.begin(), said.end()), "drive list: \\\\.\\PhysicalDrive2 left out: " + why + "\n");
    ASSERT_EQ(drives_left_out().size(), 1);
    const left_out_drive& left_out = drives_left_out().front();
    EXPECT_EQ(left_out.kind, left_out_drive::cannot_open);
    EXPECT_EQ(left_out.path, "\\\\.\\PhysicalDrive2");
    // The detail is the reason without its path prefix: path length plus 2 strips the path and its
    // ": ".
    EXPECT_EQ(left_out.detail.toStdString(), why.substr(left_out.path.size() + 2));
    EXPECT_EQ(left_out_text(left_out).toStdString(), why);

    test_support::use_disks({});
    // With no disks, only the header entry remains.
    enumerate_drives();
    EXPECT_EQ(paths(), QStringList{""});
}

TEST_F(drives, at_most_ten_disks_are_listed)
{
    std::vector<std::string> images;
    for (int n = 0; n < 11; ++n)
        images.push_back(image(n));
    test_support::use_disks(images);
    enumerate_drives();
    // 11 entries are the header plus ten disks, so the eleventh image (slot 10) is not listed.
    ASSERT_EQ(drive_list().size(), 11);
    EXPECT_EQ(drive_list().back().path, "\\\\.\\PhysicalDrive9");
}

TEST_F(drives, the_size_is_the_geometry_product)
{
    // 1024 cylinders of 255 x 63 x 512 bytes, plus a tail that is not a whole cylinder.
    test_support::use_disks({image(0, 8422686720ULL + 4 * 1024 * 1024)});
    enumerate_drives();
    ASSERT_EQ(drive_list().size(), 2);
    // 1024 × 255 × 63 × 512 = 8422686720, so the 4 MiB tail is not counted.
    EXPECT_EQ(drive_list()[1].size, 8422686720ULL);
    EXPECT_EQ(drive_list()[1].geometry->cylinders, 1024);
}
