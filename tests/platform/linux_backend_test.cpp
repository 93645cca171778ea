// The Linux backend on fake /sys, /proc and /dev trees: which disks it lists
// and in what order, their sizes and partitions, and the mount points of
// mountinfo, as the device and volume calls report them.
#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/linux_backend.h"
#include "platform/volumes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct fake_partition {
    std::string name;
    uint32_t number;
    uint64_t start, sectors; // 512-byte units, as sysfs counts
    std::string dev;         // major:minor
};

struct fake_disk {
    std::string name;
    const char* size; // sysfs "size" in 512-byte units; null: no such file
    int removable;
    uint32_t logical; // 0: no queue/logical_block_size
    std::string dev;
    std::vector<fake_partition> partitions;
    bool backing_file = false; // loop devices: loop/backing_file
};

void put(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << '\n';
}

// Sizes are in 512-byte units; mmcblk0boot0, loop1 (no backing file), sr0,
// ram0 and dm-0 are not whole disks the backend lists.
const std::vector<fake_disk> machine = {
    {"sda", "2097152", 0, 512, "8:0",
     {{"sda2", 2, 206848, 1048576, "8:2"}, {"sda1", 1, 2048, 204800, "8:1"}}},
    {"sdb", "0", 1, 0, "8:16", {}},
    {"nvme0n1", "1000215216", 0, 4096, "259:0", {{"nvme0n1p1", 1, 2048, 1000000, "259:1"}}},
    {"mmcblk0", "31116288", 1, 512, "179:0", {{"mmcblk0p1", 1, 8192, 31108096, "179:1"}}},
    {"mmcblk0boot0", "8192", 0, 512, "179:8", {}},
    {"loop0", "4096", 0, 512, "7:0", {{"loop0p1", 1, 2048, 2048, "259:4"}}, true},
    {"loop1", "0", 0, 512, "7:1", {}},
    {"sr0", "2097151", 1, 2048, "11:0", {}},
    {"ram0", "8192", 0, 512, "1:0", {}},
    {"dm-0", "409600", 0, 512, "254:0", {}},
    {"vda", nullptr, 0, 512, "253:0", {}},
};

// A fake machine: sysfs entries, mountinfo, and device nodes as regular files.
struct fake_linux : ::testing::Test {
    test_support::scratch_dir dir;
    linux_roots roots{dir.path() / "sys", dir.path() / "proc", dir.path() / "dev"};
    std::string mounted_folder = dir.file("mnt/my disk");

    void SetUp() override
    {
        for (const fake_disk& d : machine) {
            const fs::path block = roots.sys / "block" / d.name;
            fs::create_directories(block);
            if (d.size)
                put(block / "size", d.size);
            put(block / "removable", std::to_string(d.removable));
            if (d.logical)
                put(block / "queue" / "logical_block_size", std::to_string(d.logical));
            put(block / "dev", d.dev);
            if (d.backing_file)
                put(block / "loop" / "backing_file", "/srv/disk.img");
            for (const fake_partition& p : d.partitions) {
                put(block / p.name / "partition", std::to_string(p.number));
                put(block / p.name / "start", std::to_string(p.start));
                put(block / p.name / "size", std::to_string(p.sectors));
                put(block / p.name / "dev", p.dev);
            }
            put(roots.dev / d.name, "");
        }
        fs::create_directories(mounted_folder);
        // sda1 twice at one place and once more elsewhere; a mount point with a space.
        put(roots.proc / "self" / "mountinfo",
            "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            "22 21 0:5 / /proc rw shared:2 - proc proc rw\n"
            "23 21 8:1 /home /home rw shared:3 - ext4 /dev/sda1 rw\n"
            "24 21 8:1 / / rw shared:4 - ext4 /dev/sda1 rw\n"
            "25 21 179:1 / " + dir.file("mnt/my\\040disk") + " rw shared:5 - vfat /dev/mmcblk0p1 rw");
        // Disk bytes: a marker at the start of sda1.
        test_support::make_sparse_file((roots.dev / "sda").string(), 2048 * 512 + 4096);
        test_support::write_bytes((roots.dev / "sda").string(), 2048 * 512, {'s', 'd', 'a', '1'});
    }
    void TearDown() override { test_support::use_disks({}); }
};

} // namespace

TEST_F(fake_linux, lists_whole_disks_in_name_order)
{
    struct row {
        const char* name;
        uint32_t sector_size;
        bool removable;
        bool sized;
        uint64_t bytes;
    };
    const row rows[] = {
        {"loop0", 512, false, true, 4096ULL * 512},
        {"mmcblk0", 512, true, true, 31116288ULL * 512},
        {"nvme0n1", 4096, false, true, 1000215216ULL * 512},
        {"sda", 512, false, true, 2097152ULL * 512},
        {"sdb", 512, true, true, 0},
        {"vda", 512, false, false, 0},
    };
    const linux_backend backend(roots);
    const std::vector<disk_entry> disks = backend.disks();
    ASSERT_EQ(disks.size(), std::size(rows));
    for (size_t i = 0; i < disks.size(); ++i) {
        const row& r = rows[i];
        EXPECT_EQ(disks[i].backing, (roots.dev / r.name).string()) << i;
        EXPECT_EQ(disks[i].sector_size, r.sector_size) << r.name;
        EXPECT_EQ(disks[i].removable, r.removable) << r.name;
        uint64_t size = 0;
        EXPECT_EQ(backend.disk_size(disks[i], size), r.sized) << r.name;
        EXPECT_EQ(size, r.bytes) << r.name;
        EXPECT_EQ(backend.check_verify(disks[i]), r.bytes > 0) << r.name;
    }
}

TEST_F(fake_linux, partitions_are_volumes_with_their_mount_points)
{
    struct row {
        uint32_t disk, partition;
        uint64_t start_sector, sectors;
        std::vector<std::string> mount_paths;
        unsigned drive_type;
    };
    const std::vector<row> rows = {
        {0, 1, 2048, 2048, {}, volumes::drive_fixed},
        {1, 1, 8192, 31108096, {mounted_folder}, volumes::drive_removable},
        {2, 1, 2048, 1000000, {}, volumes::drive_fixed},
        {3, 1, 2048, 204800, {"/", "/home"}, volumes::drive_fixed},
        {3, 2, 206848, 1048576, {}, volumes::drive_fixed},
    };
    const linux_backend backend(roots);
    const std::vector<volume_entry> found = backend.volumes();
    ASSERT_EQ(found.size(), rows.size());
    std::set<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        const row& r = rows[i];
        EXPECT_EQ(found[i].disk_number, r.disk) << i;
        EXPECT_EQ(found[i].partition_number, r.partition) << i;
        EXPECT_EQ(found[i].start, r.start_sector * 512) << i;
        EXPECT_EQ(found[i].length, r.sectors * 512) << i;
        EXPECT_EQ(found[i].mount_paths, r.mount_paths) << i;
        EXPECT_EQ(found[i].drive_type, r.drive_type) << i;
        EXPECT_EQ(found[i].device_name, "\\Device\\HarddiskVolume" + std::to_string(i + 1));
        names.insert(found[i].volume_name);
    }
    EXPECT_EQ(names.size(), rows.size());
    EXPECT_EQ(linux_backend(roots).volumes()[3].volume_name, found[3].volume_name);
}

TEST_F(fake_linux, device_and_volume_calls_resolve_through_it)
{
    set_backend(std::make_unique<linux_backend>(roots));

    device::handle* disk = device::open("\\\\.\\PhysicalDrive2", device::query_only);
    ASSERT_NE(disk, nullptr);
    disk_geometry g;
    ASSERT_TRUE(device::drive_geometry(disk, &g));
    EXPECT_EQ(g.bytes_per_sector, 4096u);
    EXPECT_EQ(g.media_type, uint32_t(fixed_media));
    EXPECT_EQ(g.cylinders, int64_t(1000215216ULL * 512 / (255 * 63 * 4096ULL)));
    device::close(disk);

    // A reader with no medium in it: listed, but it fails the medium check.
    device::handle* empty = device::open("\\\\.\\PhysicalDrive4", device::query_only);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(device::check_verify(empty));
    EXPECT_FALSE(device::drive_geometry(empty, &g));
    device::close(empty);
    EXPECT_EQ(device::open("\\\\.\\PhysicalDrive5", device::query_only), nullptr);
    EXPECT_EQ(device::backing_path("\\\\.\\PhysicalDrive3"), (roots.dev / "sda").string());

    const std::string sda1 = volumes::volume_for_partition(3, 1);
    device::handle* volume = device::open(sda1, device::generic_read);
    ASSERT_NE(volume, nullptr);
    char marker[4];
    uint32_t got = 0;
    ASSERT_TRUE(device::read(volume, marker, 4, &got));
    EXPECT_EQ(std::string(marker, got), "sda1");
    device::close(volume);

    std::vector<std::string> paths;
    ASSERT_TRUE(volumes::path_names(volumes::volume_for_partition(1, 1), paths));
    ASSERT_EQ(paths, std::vector<std::string>{mounted_folder});
    EXPECT_EQ(volumes::drive_type(mounted_folder), unsigned(volumes::drive_removable));
    EXPECT_EQ(volumes::drive_type(dir.path().string()), unsigned(volumes::drive_no_root_dir));
    uint64_t total = 0, free = 0;
    ASSERT_TRUE(volumes::disk_free_space(mounted_folder, total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_FALSE(volumes::disk_free_space(dir.path().string(), total, free));
}
