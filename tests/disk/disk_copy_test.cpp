// A copy of a disk is refused, as a kind both programs word, wherever it
// would write over the disk or could not go on from the map it finds.
#include "disk/disk_copy.h"
#include "disk/imaging_target.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using test_support::scratch_dir;

TEST(disk_copy, is_refused_where_it_would_write_over_the_disk_or_cannot_go_on)
{
    scratch_dir dir;
    const QString disk = QString::fromStdString(dir.file("disk.img"));
    const QString out = QString::fromStdString(dir.file("out.img"));
    const QString map = out + ".map";
    test_support::make_sparse_file(disk.toStdString(), 1 << 20);
    test_support::use_disks({disk.toStdString()});
    const QString disk0 = QStringLiteral("\\\\.\\PhysicalDrive0");

    struct case_t {
        const char* name;
        QString disk_path;
        QString output;
        std::vector<std::pair<QString, std::string>> present; // files and what they hold
        imaging_refusal::kind_t kind;
        QString file;
        QString other;
    } cases[] = {
        {"the disk's own image", disk0, disk, {}, imaging_refusal::is_the_disk, disk, disk},
        {"an output without a map", disk0, out, {{out, "old"}}, imaging_refusal::output_without_map, out, map},
        {"a map of another disk", disk0, out, {{map, "0 +\n0 0x1000 +\n"}}, imaging_refusal::map_of_another_disk,
         map, {}},
        {"a map without its image", disk0, out, {{map, "0 +\n0 0x100000 +\n"}}, imaging_refusal::map_without_image,
         map, out},
        {"a map that is no map", disk0, out, {{map, "not a map\n"}}, imaging_refusal::map_unreadable, map, {}},
        {"a disk that is not there", QStringLiteral("\\\\.\\PhysicalDrive1"), out, {},
         imaging_refusal::cannot_open_disk, QStringLiteral("\\\\.\\PhysicalDrive1"), {}},
    };
    for (const case_t& c : cases) {
        std::filesystem::remove(out.toStdString());
        std::filesystem::remove(map.toStdString());
        for (const auto& [file, text] : c.present)
            std::ofstream(file.toStdString()) << text;
        imaging_refusal refusal;
        EXPECT_EQ(disk_copy::checked(c.disk_path, c.output, c.output + ".map", false, refusal), nullptr) << c.name;
        EXPECT_EQ(refusal.kind, c.kind) << c.name;
        EXPECT_EQ(refusal.file, c.file) << c.name;
        EXPECT_EQ(refusal.other, c.other) << c.name;
        EXPECT_EQ(refusal.kind == imaging_refusal::map_unreadable || refusal.kind == imaging_refusal::cannot_open_disk,
                  !refusal.detail.isEmpty())
            << c.name;
    }

    // Nothing in the way: the copy begins and writes the whole disk.
    std::filesystem::remove(out.toStdString());
    std::filesystem::remove(map.toStdString());
    imaging_refusal refusal;
    const std::unique_ptr<disk_copy> copy = disk_copy::checked(disk0, out, map, false, refusal);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(refusal.kind, imaging_refusal::none);
    EXPECT_EQ(copy->begin(), "");
    platform::job_control control;
    const imaging_end end = copy->imaging().run(0, control, [](const imaging_figures&) {});
    EXPECT_TRUE(end.error.empty() && !end.stopped);
    EXPECT_EQ(copy->imaging().figures().rescued, uint64_t(1 << 20));
    EXPECT_EQ(std::filesystem::file_size(out.toStdString()), uint64_t(1 << 20));
    test_support::use_disks({});
}

// An output on a partition of the disk being imaged, or on a device built
// on one (an LVM volume, an array), lies on that disk; one on another disk,
// or on a partition of it, does not. Told from the block devices' folders
// in sysfs, here a tree of their shape.
TEST(disk_copy, an_output_on_a_partition_or_a_device_built_on_the_disk_lies_on_it)
{
    namespace fs = std::filesystem;
    scratch_dir dir;
    const fs::path block = dir.file("devices/pci/block");
    for (const char* partition : {"sda/sda1", "sda/sda2", "sdb/sdb1"})
        test_support::write_line(block / partition / "partition", "1");
    fs::create_directories(block / "dm-0/slaves");
    fs::create_directories(block / "dm-1/slaves");
    fs::create_symlink(block / "sda/sda2", block / "dm-0/slaves/sda2");
    fs::create_symlink(block / "sdb/sdb1", block / "dm-1/slaves/sdb1");
    fs::create_directories(block / "md0/slaves");
    fs::create_symlink(block / "dm-0", block / "md0/slaves/dm-0");

    const fs::path sda = block / "sda";
    struct case_t {
        const char* where;
        bool on_sda;
    } cases[] = {
        {"sda", true}, {"sda/sda1", true}, {"dm-0", true}, {"md0", true},
        {"sdb", false}, {"sdb/sdb1", false}, {"dm-1", false},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(block_device_on(fs::canonical(block / c.where), sda), c.on_sda) << c.where;
    EXPECT_FALSE(block_device_on({}, sda)) << "a file system on no block device";
}
