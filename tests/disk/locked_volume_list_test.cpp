// The volume list of a user who may not open the disk: every volume is still
// listed, from what sysfs, udev and the mount table tell.
#include "disk/volume_list.h"
#include "locked_machine.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

struct locked_volume_list : testing::Test {
    test_support::scratch_dir dir;
    test_support::locked_machine machine{dir};

    void SetUp() override { machine.install(); }
    void TearDown() override { test_support::use_disks({}); }
};

TEST_F(locked_volume_list, names_each_volume_from_sysfs_udev_and_its_mount_point)
{
    const QString node = QString::fromStdString(machine.roots.dev.string());
    struct row {
        QString mount_path;
        const char* label;
        const char* file_system;
        int32_t partition;
        uint64_t partition_sectors;
        bool mounted; // only a mounted one tells its sizes
    };
    // In the order of their mount paths: an unmounted volume's is its node.
    const row rows[] = {
        {node + "/sda2", "", "LUKS", 2, 1048576, false},
        {node + "/sda3", "", "", 3, 8192, false},
        {QString::fromStdString(machine.mounted_folder), "root", "ext4", 1, 204800, true},
    };
    {
        test_support::without_file_overrides as_a_user;
        enumerate_volumes();
    }
    const QList<volume_item_s>& list = volume_list();
    ASSERT_EQ(list.size(), qsizetype(std::size(rows)) + 1);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const volume_item_s& v = list[qsizetype(i) + 1];
        SCOPED_TRACE(r.mount_path.toStdString());
        EXPECT_EQ(v.mount_path, r.mount_path);
        EXPECT_EQ(v.label, r.label);
        EXPECT_EQ(v.file_system, r.file_system);
        EXPECT_EQ(v.disk_number, 0);
        EXPECT_EQ(v.partition_number, r.partition);
        EXPECT_EQ(v.partition_bytes, r.partition_sectors * 512);
        EXPECT_EQ(v.total_bytes > 0, r.mounted);
        EXPECT_LE(v.free_bytes, v.total_bytes);
    }
    EXPECT_GT(list[3].free_bytes, 0u) << "the mounted volume's free space, from statvfs";
    EXPECT_TRUE(volume_list_refusals().isEmpty());
    EXPECT_EQ(machine.udisks_asked, 0) << "listing asks for no password";
}

} // namespace
