// The Linux backend on fake /sys, /proc and /dev trees: which disks it lists
// and in what order, their sizes and partitions, and the mount points of
// mountinfo, as the device and volume calls report them.
#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/linux_backend.h"
#include "platform/linux_disk_listing.h"
#include "platform/udev_properties.h"
#include "platform/udisks_open.h"
#include "platform/volumes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>

using namespace platform;
namespace fs = std::filesystem;
using test_support::write_line;

namespace {

// One partition under its disk's sysfs folder; SetUp writes its number, start, size and dev files
// into a subfolder named after the partition.
struct fake_partition {
    std::string name;
    uint32_t number;
    uint64_t start, sectors; // 512-byte units, as sysfs counts
    std::string dev;         // major:minor
};

// A block device as SetUp writes it under sys/block, with a node of the same name under the fake
// dev tree; read_only goes into its ro file.
struct fake_disk {
    std::string name;
    const char* size; // sysfs "size" in 512-byte units; null: no such file
    int removable;
    uint32_t logical; // 0: no queue/logical_block_size
    std::string dev;
    std::vector<fake_partition> partitions;
    std::string backing_file = {}; // loop devices: loop/backing_file, in the scratch folder
    int read_only = 0;
};

// Sizes are in 512-byte units. Not listed: sdb (a card reader without a
// card), mmcblk0boot0 and mmcblk0rpmb, loop1 (no backing file), loop2 and
// loop3 (snaps: by name, and read-only over a squashfs image), sr0, ram0,
// dm-0, and vda (no size). loop5 holds a FAT file system without a partition
// table, loop6 one that only udev can tell (its node cannot be read).
const std::vector<fake_disk> machine = {
    {"sda", "2097152", 0, 512, "8:0",
     {{"sda2", 2, 206848, 1048576, "8:2"}, {"sda1", 1, 2048, 204800, "8:1"}}},
    {"sdb", "0", 1, 0, "8:16", {}},
    {"sdc", "7864320", 1, 512, "8:32", {{"sdc1", 1, 2048, 7862272, "8:33"}}},
    {"sdaa", "4096", 0, 512, "65:160", {}},
    {"nvme0n10", "8192", 0, 512, "259:9", {}},
    {"nvme0n1", "1000215216", 0, 4096, "259:0", {{"nvme0n1p1", 1, 2048, 1000000, "259:1"}}},
    {"nvme0n2", "8192", 0, 512, "259:8", {}},
    {"mmcblk0", "31116288", 1, 512, "179:0", {{"mmcblk0p1", 1, 8192, 31108096, "179:1"}}},
    {"mmcblk0boot0", "8192", 0, 512, "179:8", {}},
    {"mmcblk0rpmb", "8192", 0, 512, "179:24", {}},
    {"loop10", "2048", 0, 512, "7:10", {}, "other.img"},
    {"loop0", "4096", 0, 512, "7:0", {{"loop0p1", 1, 2048, 2048, "259:4"}}, "disk.img"},
    {"loop1", "0", 0, 512, "7:1", {}},
    {"loop2", "8192", 0, 512, "7:2", {}, "core22_1380.snap", 1},
    {"loop3", "8192", 0, 512, "7:3", {}, "squash.img", 1},
    {"loop4", "8192", 0, 512, "7:4", {}, "plain.img", 1},
    {"loop5", "2048", 0, 512, "7:5", {}, "fat.img"},
    {"loop6", "8192", 0, 512, "7:6", {}, "camera.img"},
    {"sr0", "2097151", 1, 2048, "11:0", {}},
    {"ram0", "8192", 0, 512, "1:0", {}},
    {"dm-0", "409600", 0, 512, "254:0", {}},
    {"vda", nullptr, 0, 512, "253:0", {}},
    {"xvda", "8192", 0, 512, "202:0", {}},
};

// A fake machine: sysfs entries, mountinfo, and device nodes as regular files.
struct fake_linux : ::testing::Test {
    // The backend reads sys, proc, dev and run/udev inside this scratch folder, not the machine's
    // own trees.
    test_support::scratch_dir dir;
    linux_roots roots{dir.path() / "sys", dir.path() / "proc", dir.path() / "dev",
                      dir.path() / "run" / "udev"};
    // mountinfo lists this folder with its space written as \040; the volume tests expect it back
    // with a real space.
    std::string mounted_folder = dir.file("mnt/my disk");
    // udisks2 on this fake machine: each question is kept, and a test that
    // expects none fails when one is asked.
    std::vector<std::pair<std::string, bool>> udisks_asked;
    // A test that expects udisks2 to be asked replaces this. The default fails the test and gives
    // a reply with no descriptor.
    std::function<udisks_reply()> udisks_answer = [] {
        ADD_FAILURE() << "udisks2 asked";
        return udisks_reply{-1, "not asked for", false};
    };
    // Given to every backend built here: it records the node and whether writing was asked, then
    // gives whatever udisks_answer returns.
    udisks_opener udisks = [this](const std::string& node, bool writable) {
        udisks_asked.emplace_back(node, writable);
        return udisks_answer();
    };

    // Builds the fake machine. One test calls it again for each row, and since every write
    // overwrites its file, it undoes what the row before changed.
    void SetUp() override
    {
        for (const fake_disk& d : machine) {
            const fs::path block = roots.sys / "block" / d.name;
            fs::create_directories(block);
            // vda gets no size file and so is left out of the disk list.
            if (d.size)
                write_line(block / "size", d.size);
            write_line(block / "removable", std::to_string(d.removable));
            if (d.logical)
                write_line(block / "queue" / "logical_block_size", std::to_string(d.logical));
            write_line(block / "dev", d.dev);
            // loop2, loop3 and loop4 are read-only; of these only loop4, over a plain file, is
            // listed.
            write_line(block / "ro", std::to_string(d.read_only));
            if (!d.backing_file.empty())
                write_line(block / "loop" / "backing_file", dir.file(d.backing_file));
            for (const fake_partition& p : d.partitions) {
                write_line(block / p.name / "partition", std::to_string(p.number));
                write_line(block / p.name / "start", std::to_string(p.start));
                write_line(block / p.name / "size", std::to_string(p.sectors));
                write_line(block / p.name / "dev", p.dev);
            }
            // Each node starts as an empty regular file; only sda and loop5 are given bytes below.
            write_line(roots.dev / d.name, "");
        }
        // Serial numbers: sda's in sysfs, the stick's in the udev database.
        write_line(roots.sys / "block" / "sda" / "device" / "serial", "  S3Z9NB0K  ");
        // Models: in sysfs, space-padded as SCSI reports them; an MMC card's name.
        write_line(roots.sys / "block" / "sda" / "device" / "model", "Samsung SSD 860 ");
        write_line(roots.sys / "block" / "nvme0n1" / "device" / "model", "WDC PC SN730");
        write_line(roots.sys / "block" / "mmcblk0" / "device" / "name", "SD32G");
        // The udev database file is named b plus major:minor. sdc's holds the serial and model the
        // backend reports, and a changed serial there makes the stick another disk.
        write_line(roots.run_udev / "data" / "b8:32",
                   "S:disk/by-id/usb-stick\nE:ID_SERIAL=Stick_4C53\nE:ID_MODEL=Stick");
        // sdc1's file system comes from here in the tests that make sdc's node unreadable.
        write_line(roots.run_udev / "data" / "b8:33", "E:ID_FS_TYPE=exfat\nE:ID_FS_LABEL=STICK");
        // loop6's node becomes a folder below, so only this entry names its FAT32 file system.
        write_line(roots.run_udev / "data" / "b7:6",
                   "E:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\nE:ID_FS_LABEL=CAMERA");
        // loop3 is left out for this image and loop4 is kept for the next one, though both are
        // read-only loops.
        write_line(dir.file("squash.img"), "hsqs");
        write_line(dir.file("plain.img"), "not a squashfs image");
        fs::create_directories(mounted_folder);
        // sda1 twice at one place and once more elsewhere; a mount point with a space.
        write_line(roots.proc / "self" / "mountinfo",
                   "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                   "22 21 0:5 / /proc rw shared:2 - proc proc rw\n"
                   "23 21 8:1 /home /home rw shared:3 - ext4 /dev/sda1 rw\n"
                   "24 21 8:1 / / rw shared:4 - ext4 /dev/sda1 rw\n"
                   "25 21 179:1 / " +
                       dir.file("mnt/my\\040disk") + " rw shared:5 - vfat /dev/mmcblk0p1 rw\n"
                   // Backslashes that escape nothing, as a damaged file may hold.
                   "26 21 259:4 / /media/a\\x\\12 rw - vfat /dev/loop0p1 rw");
        // loop5's node is replaced by a real FAT image of 1024 KiB labelled WHOLE. It has no
        // partition table, so it becomes a whole-disk volume.
        fs::remove(roots.dev / "loop5");
        ASSERT_EQ(test_support::run("mkfs.fat -C -n WHOLE " + (roots.dev / "loop5").string() +
                                    " 1024 >/dev/null"),
                  0);
        // A folder cannot be read as a disk, so loop6's file system can come only from udev.
        fs::remove(roots.dev / "loop6");
        fs::create_directories(roots.dev / "loop6");
        // Disk bytes: a marker at the start of sda1.
        test_support::make_sparse_file((roots.dev / "sda").string(), 2048 * 512 + 4096);
        test_support::write_bytes((roots.dev / "sda").string(), 2048 * 512, {'s', 'd', 'a', '1'});
    }
    // Hands the device calls an empty disk list, so a backend built over this scratch tree does
    // not reach the next test.
    void TearDown() override { test_support::use_disks({}); }
};

} // namespace

// The rows trace the rules. sdz comes before sdaa because the shorter name comes first, and
// loop007 before loop8 because 7 < 8. loop08 is not before loop8, since both runs are 8. mmcblk1
// is not before mmcblk0p1, since 1 > 0 at the first digit run.
TEST(natural_order, compares_digit_runs_as_numbers_and_shorter_names_first)
{
    struct row {
        const char* a;
        const char* b;
        bool less;
    };
    const row rows[] = {
        {"sd2", "sd10", true},       {"sd10", "sd2", false},          {"nvme0n2", "nvme0n10", true},
        {"nvme0n10", "nvme1n1", true}, {"sdz", "sdaa", true},         {"sda", "sdb", true},
        {"sda", "sda", false},       {"sda", "sda1", true},           {"loop007", "loop8", true},
        {"loop08", "loop8", false},  {"mmcblk1", "mmcblk0p1", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(detail::natural_less(r.a, r.b), r.less) << r.a << " < " << r.b;
}

// Expected order: nvme, sd, mmcblk, xvd, then loops. Within a kind, natural order puts nvme0n2
// before nvme0n10, sdc before sdaa and loop6 before loop10.
TEST_F(fake_linux, lists_real_disks_by_kind_then_loop_devices_each_in_natural_order)
{
    struct row {
        const char* name;
        uint32_t sector_size;
        bool removable;
        uint64_t bytes;
    };
    // Bytes are the sysfs size times 512 whatever the logical block size, so nvme0n1 with
    // 4096-byte sectors still has 1000215216 × 512.
    const row rows[] = {
        {"nvme0n1", 4096, false, 1000215216ULL * 512},
        {"nvme0n2", 512, false, 8192ULL * 512},
        {"nvme0n10", 512, false, 8192ULL * 512},
        {"sda", 512, false, 2097152ULL * 512},
        {"sdc", 512, true, 7864320ULL * 512},
        {"sdaa", 512, false, 4096ULL * 512},
        {"mmcblk0", 512, true, 31116288ULL * 512},
        {"xvda", 512, false, 8192ULL * 512},
        {"loop0", 512, false, 4096ULL * 512},
        {"loop4", 512, false, 8192ULL * 512},
        {"loop5", 512, false, 2048ULL * 512},
        {"loop6", 512, false, 8192ULL * 512},
        {"loop10", 512, false, 2048ULL * 512},
    };
    const linux_backend backend(roots, udisks);
    const std::vector<disk_entry> disks = backend.disks();
    ASSERT_EQ(disks.size(), std::size(rows));
    for (size_t i = 0; i < disks.size(); ++i) {
        const row& r = rows[i];
        // Comparing by index checks the order as well as the set of disks.
        EXPECT_EQ(disks[i].backing, (roots.dev / r.name).string()) << i;
        EXPECT_EQ(disks[i].sector_size, r.sector_size) << r.name;
        EXPECT_EQ(disks[i].removable, r.removable) << r.name;
        uint64_t size = 0;
        EXPECT_TRUE(backend.disk_size(disks[i], size)) << r.name;
        EXPECT_EQ(size, r.bytes) << r.name;
        // check_verify holds for each listed disk here, all having a nonzero size; the card-out
        // test sets a size of 0.
        EXPECT_TRUE(backend.check_verify(disks[i])) << r.name;
    }
}

// A description is the node, then ", " and what is known of the disk, from the source noted on
// each row.
TEST_F(fake_linux, each_disk_is_described_by_its_node_and_what_it_is)
{
    struct row {
        const char* node;
        std::string what; // empty: nothing known
    };
    const std::vector<row> rows = {
        {"nvme0n1", "WDC PC SN730"},     // sysfs model
        {"sda", "Samsung SSD 860"},      // sysfs model, trimmed
        {"sdc", "Stick"},                // udev's model
        {"mmcblk0", "SD32G"},            // the card's name
        {"xvda", ""},                    // nothing known
        {"loop0", dir.file("disk.img")}, // the backing file
    };
    std::map<std::string, std::string> described;
    for (const disk_entry& d : linux_backend(roots, udisks).disks())
        described[d.backing] = d.description;
    for (const row& r : rows) {
        const std::string node = (roots.dev / r.node).string();
        // operator[] gives an empty string for a node missing from the listing, so a missing disk
        // fails here as well.
        EXPECT_EQ(described[node], r.what.empty() ? node : node + ", " + r.what) << r.node;
    }
}

TEST_F(fake_linux, volumes_are_all_partitions_and_whole_disk_file_systems_with_their_mount_points)
{
    struct row {
        uint32_t disk, partition;
        uint64_t start_sector, sectors;
        std::vector<std::string> mount_paths;
        unsigned drive_type;
    };
    // Unmounted, a volume's path is its node.
    const auto node = [&](const char* name) { return std::vector{(roots.dev / name).string()}; };
    // Disk numbers are listing positions: 0 nvme0n1, 3 sda, 4 sdc, 6 mmcblk0, 8 loop0, 10 loop5,
    // 11 loop6; loop4 and loop10 give no volume. A whole-disk file system is partition 1 from
    // sector 0. sda1's three mounts give "/" once, then "/home". The loop0p1 path keeps its stray
    // backslashes as written.
    const std::vector<row> rows = {
        {0, 1, 2048, 1000000, node("nvme0n1p1"), volumes::drive_fixed},
        {3, 1, 2048, 204800, {"/", "/home"}, volumes::drive_fixed},
        {3, 2, 206848, 1048576, node("sda2"), volumes::drive_fixed},
        {4, 1, 2048, 7862272, node("sdc1"), volumes::drive_removable},
        {6, 1, 8192, 31108096, {mounted_folder}, volumes::drive_removable},
        {8, 1, 2048, 2048, {"/media/a\\x\\12"}, volumes::drive_fixed},
        {10, 1, 0, 2048, node("loop5"), volumes::drive_fixed},
        {11, 1, 0, 8192, node("loop6"), volumes::drive_fixed},
    };
    const linux_backend backend(roots, udisks);
    const std::vector<volume_entry> found = backend.volumes();
    ASSERT_EQ(found.size(), rows.size());
    std::set<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        const row& r = rows[i];
        EXPECT_EQ(found[i].disk_number, r.disk) << i;
        EXPECT_EQ(found[i].partition_number, r.partition) << i;
        // Start and length are bytes: sda2 starts at 206848 × 512 = 105906176.
        EXPECT_EQ(found[i].start, r.start_sector * 512) << i;
        EXPECT_EQ(found[i].length, r.sectors * 512) << i;
        EXPECT_EQ(found[i].mount_paths, r.mount_paths) << i;
        EXPECT_EQ(found[i].drive_type, r.drive_type) << i;
        // Device names number the volumes from 1 in this order, so sda2 is HarddiskVolume3.
        EXPECT_EQ(found[i].device_name, "\\Device\\HarddiskVolume" + std::to_string(i + 1));
        names.insert(found[i].volume_name);
    }
    // Every volume has its own name, and a second backend built on the same tree gives sda1 the
    // same name again.
    EXPECT_EQ(names.size(), rows.size());
    EXPECT_EQ(linux_backend(roots, udisks).volumes()[1].volume_name, found[1].volume_name);
}

TEST_F(fake_linux, device_and_volume_calls_resolve_through_it)
{
    // From here on the device and volume calls go to this backend, with disk numbers in the order
    // checked above.
    set_backend(std::make_unique<linux_backend>(roots, udisks));

    // PhysicalDrive0 is nvme0n1, the first listed disk.
    device::handle* disk = device::open("\\\\.\\PhysicalDrive0", device::query_only);
    ASSERT_NE(disk, nullptr);
    disk_geometry g;
    ASSERT_TRUE(device::drive_geometry(disk, &g));
    EXPECT_EQ(g.bytes_per_sector, 4096u);
    EXPECT_EQ(g.media_type, uint32_t(fixed_media));
    // Cylinders are the bytes divided by one 255 × 63 cylinder of 4096-byte sectors: 512110190592
    // / 65802240 = 7782, remainder dropped.
    EXPECT_EQ(g.cylinders, int64_t(1000215216ULL * 512 / (255 * 63 * 4096ULL)));
    device::close(disk);

    // The empty card reader before it is not listed, so the stick is the
    // next disk after sda, and the list has no gap.
    device::handle* stick = device::open("\\\\.\\PhysicalDrive4", device::query_only);
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE(device::check_verify(stick));
    ASSERT_TRUE(device::drive_geometry(stick, &g));
    EXPECT_EQ(g.media_type, uint32_t(removable_media));
    device::close(stick);
    EXPECT_EQ(device::backing_path("\\\\.\\PhysicalDrive4"), (roots.dev / "sdc").string());
    // Thirteen disks are listed, numbered 0 to 12, so 13 names none.
    EXPECT_EQ(device::open("\\\\.\\PhysicalDrive13", device::query_only), nullptr);
    EXPECT_EQ(device::backing_path("\\\\.\\PhysicalDrive3"), (roots.dev / "sda").string());

    // Reading sda1 through its volume starts at the partition's first byte, 2048 × 512 into the
    // sda node, where SetUp put the marker.
    const std::string sda1 = volumes::volume_for_partition(3, 1);
    device::handle* volume = device::open(sda1, device::generic_read);
    ASSERT_NE(volume, nullptr);
    char marker[4];
    uint32_t got = 0;
    ASSERT_TRUE(device::read(volume, marker, 4, &got));
    EXPECT_EQ(std::string(marker, got), "sda1");
    device::close(volume);

    std::vector<std::string> paths;
    // mmcblk0p1 is disk 6, partition 1; its mountinfo path comes back with \040 turned into a
    // space.
    ASSERT_TRUE(volumes::path_names(volumes::volume_for_partition(6, 1), paths));
    ASSERT_EQ(paths, std::vector<std::string>{mounted_folder});
    EXPECT_EQ(volumes::drive_type(mounted_folder), unsigned(volumes::drive_removable));
    // The scratch folder is no mount point in the fake mountinfo, so it has no drive type and no
    // free space.
    EXPECT_EQ(volumes::drive_type(dir.path().string()), unsigned(volumes::drive_no_root_dir));
    uint64_t total = 0, free = 0;
    ASSERT_TRUE(volumes::disk_free_space(mounted_folder, total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_FALSE(volumes::disk_free_space(dir.path().string(), total, free));
}

// replacement gives an empty string when the disk now is the one listed; otherwise it gives a
// message naming what changed.
TEST(disk_identity, a_different_device_is_named_beside_the_one_listed)
{
    struct row {
        detail::disk_identity now;
        const char* message;
    };
    // The fields are node, major:minor, size in bytes, serial and model. A zero size now is not
    // compared, an empty serial now reads as "serial unknown", and an empty number now means the
    // disk is gone.
    const detail::disk_identity listed{"/dev/sdb", "8:16", 4096, "AAA", "Stick"};
    const row rows[] = {
        {{"/dev/sdb", "8:16", 4096, "AAA", "Stick"}, ""},
        {{"/dev/sdb", "8:16", 0, "AAA", "Stick"}, ""},
        {{"/dev/sdc", "8:32", 4096, "AAA", "Stick"},
         "is now /dev/sdc (8:32), not /dev/sdb (8:16) as when the disks were listed"},
        {{"/dev/sdb", "8:16", 4096, "BBB", "Stick"},
         "is now /dev/sdb (8:16, serial BBB), not /dev/sdb (8:16, serial AAA) as when the disks were listed"},
        {{"/dev/sdb", "8:16", 4096, "", "Stick"},
         "is now /dev/sdb (8:16, serial unknown), not /dev/sdb (8:16, serial AAA) as when the disks were listed"},
        {{"/dev/sdb", "8:16", 8192, "AAA", "Stick"},
         "is now /dev/sdb (8:16, 8192 bytes), not /dev/sdb (8:16, 4096 bytes) as when the disks were listed"},
        {{"/dev/sdb", "", 0, "", ""},
         "is gone: /dev/sdb (8:16) was removed after the disks were listed"},
    };
    for (const row& r : rows)
        EXPECT_EQ(detail::replacement(listed, r.now), r.message) << r.now.number << " " << r.now.serial;
}

// Each row builds and lists the tree, changes one thing, then opens the stick both by drive name
// and by volume name.
TEST_F(fake_linux, a_disk_replaced_after_listing_is_not_opened)
{
    const fs::path sdc = roots.sys / "block" / "sdc";
    struct row {
        const char* change;
        std::function<void()> replace;
        std::string message; // after "\\.\PhysicalDrive4 "
    };
    const std::vector<row> rows = {
        {"other device number", [&] { write_line(sdc / "dev", "8:48"); },
         "is now " + (roots.dev / "sdc").string() + " (8:48, serial unknown), not " +
             (roots.dev / "sdc").string() + " (8:32, serial Stick_4C53) as when the disks were listed"},
        {"other stick", [&] { write_line(roots.run_udev / "data" / "b8:32", "E:ID_SERIAL=Stick_9F00"); },
         "is now " + (roots.dev / "sdc").string() + " (8:32, serial Stick_9F00), not " +
             (roots.dev / "sdc").string() + " (8:32, serial Stick_4C53) as when the disks were listed"},
        {"node gone", [&] { fs::remove(roots.dev / "sdc"); },
         "is gone: " + (roots.dev / "sdc").string() + " (8:32) was removed after the disks were listed"},
    };
    for (const row& r : rows) {
        // SetUp rebuilds the tree and undoes the row before; the new backend lists it unchanged.
        SetUp();
        set_backend(std::make_unique<linux_backend>(roots, udisks));
        // Taken before the change, so it names the volume as listed; the error for it names the
        // drive it lies on, PhysicalDrive4.
        const std::string stick_volume = volumes::volume_for_partition(4, 1);
        ASSERT_FALSE(stick_volume.empty());
        r.replace();
        for (const std::string& name : {std::string("\\\\.\\PhysicalDrive4"), stick_volume}) {
            EXPECT_EQ(device::open(name, device::query_only), nullptr) << r.change;
            EXPECT_EQ(device::last_open_error(), "\\\\.\\PhysicalDrive4 " + r.message) << r.change;
        }
        // The other disks are still theirs.
        device::handle* sda = device::open("\\\\.\\PhysicalDrive3", device::generic_read);
        EXPECT_NE(sda, nullptr) << r.change;
        EXPECT_EQ(device::last_open_error(), "") << r.change;
        device::close(sda);
        // TearDown and removing sys drop this row's backend and sysfs before the next SetUp.
        TearDown();
        fs::remove_all(dir.path() / "sys");
    }
}

// A backend makes its listing once and keeps it; relist_disks makes it again from the tree.
TEST_F(fake_linux, a_disk_plugged_in_later_is_listed_when_the_disks_are_listed_again)
{
    set_backend(std::make_unique<linux_backend>(roots, udisks));
    const size_t before = current_backend()->disks().size();
    const fs::path sdd = roots.sys / "block" / "sdd";
    // sdd gets a size, a removable flag, a device number and a node, which is enough for it to be
    // listed.
    write_line(sdd / "size", "8192");
    write_line(sdd / "removable", "1");
    write_line(sdd / "dev", "8:48");
    write_line(roots.dev / "sdd", "");
    EXPECT_EQ(current_backend()->disks().size(), before) << "the listing holds until it is made again";
    relist_disks();
    const std::vector<disk_entry> after = current_backend()->disks();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                            [&](const disk_entry& d) { return d.backing == (roots.dev / "sdd").string(); }));
}

// The device number and serial are unchanged, so the disk is still the one listed and opens; only
// its zero size fails check_verify.
TEST_F(fake_linux, a_card_taken_out_is_no_other_disk_but_fails_the_medium_check)
{
    set_backend(std::make_unique<linux_backend>(roots, udisks));
    write_line(roots.sys / "block" / "sdc" / "size", "0");
    device::handle* stick = device::open("\\\\.\\PhysicalDrive4", device::query_only);
    ASSERT_NE(stick, nullptr) << device::last_open_error();
    EXPECT_FALSE(device::check_verify(stick));
    device::close(stick);
}

TEST_F(fake_linux, an_open_that_fails_says_why)
{
    set_backend(std::make_unique<linux_backend>(roots, udisks));
    // A node that cannot be read: as root no mode bits stop a read, but a
    // folder cannot be read as a disk by anyone.
    fs::remove(roots.dev / "sdc");
    // The node is now a folder, so opening it for bytes fails with EISDIR, while the query_only
    // open at the end still succeeds.
    fs::create_directories(roots.dev / "sdc");
    struct row {
        std::string name;
        unsigned access;
        std::string message;
    };
    // The sdc1 volume is opened through its disk's node, so its message names sdc. Names matching
    // no listed disk or volume say so instead.
    const std::vector<row> rows = {
        {"\\\\.\\PhysicalDrive4", device::generic_read,
         "cannot open " + (roots.dev / "sdc").string() + " for reading: " + std::strerror(EISDIR)},
        {volumes::volume_for_partition(4, 1), device::generic_read | device::generic_write,
         "cannot open " + (roots.dev / "sdc").string() + " for reading and writing: " +
             std::strerror(EISDIR)},
        {"\\\\.\\PhysicalDrive13", device::query_only, "\\\\.\\PhysicalDrive13: no such disk"},
        {"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\", device::query_only,
         "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\: no such volume"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(device::open(r.name, r.access), nullptr) << r.name;
        EXPECT_EQ(device::last_open_error(), r.message) << r.name;
    }
    device::handle* query = device::open("\\\\.\\PhysicalDrive4", device::query_only);
    EXPECT_NE(query, nullptr);
    EXPECT_EQ(device::last_open_error(), "");
    device::close(query);
}

// A node the process may not open is asked of udisks2, whose descriptor then
// holds the disk's bytes; where udisks2 does not open it either, the message
// says what the user can do, and once the user refused, udisks2 is not asked
// again until the disks are listed again.
TEST_F(fake_linux, a_node_we_may_not_open_is_opened_through_udisks)
{
    const std::string sdc = (roots.dev / "sdc").string();
    const std::string granted = dir.file("granted.img");
    write_line(granted, "udisks");
    // The message when neither the process nor udisks2 opens the node: the errno text, then
    // udisks2's reason and a hint.
    const auto refused_here = [&](const char* access, const std::string& why) {
        return "cannot open " + sdc + " for " + access + ": " + std::strerror(EACCES) +
               ", nor did udisks2 open it (" + why + "): run as root, or join the `disk` group";
    };
    const std::string absent = "The name org.freedesktop.UDisks2 was not provided by any .service files";
    const std::string no = "Not authorized to perform operation";
    struct row {
        const char* answer;
        std::function<udisks_reply()> reply;
        std::vector<std::pair<std::string, bool>> asked;
        std::string read_message, write_message; // empty: opened
    };
    // The third reply field marks a refusal by the user. After it the write open fails without
    // asking, while the absent service is asked again for the write.
    const std::vector<row> rows = {
        {"granted",
         [&] {
             // Gives a descriptor of a file holding "udisks", so the read below shows the bytes
             // come through udisks2's descriptor.
             return udisks_reply{::open(granted.c_str(), O_RDONLY | O_CLOEXEC), {}, false};
         },
         {{sdc, false}, {sdc, true}},
         "",
         ""},
        {"absent",
         [&] {
             return udisks_reply{-1, absent, false};
         },
         {{sdc, false}, {sdc, true}},
         refused_here("reading", absent),
         refused_here("reading and writing", absent)},
        {"refused",
         [&] {
             return udisks_reply{-1, no, true};
         },
         {{sdc, false}},
         refused_here("reading", no),
         refused_here("reading and writing", no)},
    };
    // With no mode bits on the stick's node, opening it directly fails with EACCES.
    fs::permissions(sdc, fs::perms::none);
    for (const row& r : rows) {
        // A new backend for each row forgets a refusal from the row before.
        set_backend(std::make_unique<linux_backend>(roots, udisks));
        udisks_asked.clear();
        udisks_answer = r.reply;
        // Keeps root from opening past the cleared mode bits, as the EACCES messages expect.
        test_support::without_file_overrides as_a_user;
        const std::pair<unsigned, const std::string*> opens[] = {
            {device::generic_read, &r.read_message},
            {device::generic_read | device::generic_write, &r.write_message},
        };
        for (const auto& [access, message] : opens) {
            device::handle* stick = device::open("\\\\.\\PhysicalDrive4", access);
            EXPECT_EQ(device::last_open_error(), *message) << r.answer;
            if (!stick)
                continue;
            char bytes[6];
            uint32_t got = 0;
            EXPECT_TRUE(device::read(stick, bytes, sizeof bytes, &got)) << r.answer;
            EXPECT_EQ(std::string(bytes, got), "udisks") << r.answer;
            device::close(stick);
        }
        // Granted and absent are asked for both opens, refused only for the first.
        EXPECT_EQ(udisks_asked, r.asked) << r.answer;
    }
    // Listed again, the disks may be asked for again.
    relist_disks();
    test_support::without_file_overrides as_a_user;
    EXPECT_EQ(device::open("\\\\.\\PhysicalDrive4", device::generic_read), nullptr);
    // The refused row's single question plus this one make two, so the refusal did not outlast the
    // new listing.
    EXPECT_EQ(udisks_asked.size(), 2u);
    // Naming the volumes asks nothing (no password at start): udev names
    // those whose disk refuses us.
    set_backend(std::make_unique<linux_backend>(roots, udisks));
    udisks_asked.clear();
    std::string label, file_system;
    // sdc1 is named from udev's exFAT entry for b8:33 while its disk node refuses the process, and
    // udisks2 is not asked.
    EXPECT_TRUE(volumes::volume_information((roots.dev / "sdc1").string(), label, file_system));
    EXPECT_EQ(file_system, "exFAT");
    EXPECT_TRUE(udisks_asked.empty());
}

// udev's type and version map to the probe's names: vfat FAT32 stays FAT32, and older FAT versions
// become FAT. An unknown or missing type gives false and leaves both outputs empty.
TEST(udev_file_system, names_what_udev_found_as_the_probe_does)
{
    struct row {
        std::map<std::string, std::string> properties;
        bool known;
        const char* file_system;
        const char* label;
    };
    const row rows[] = {
        {{{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT32"}, {"ID_FS_LABEL", "CAMERA"}}, true, "FAT32", "CAMERA"},
        {{{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT16"}}, true, "FAT", ""},
        {{{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT12"}}, true, "FAT", ""},
        {{{"ID_FS_TYPE", "ntfs"}, {"ID_FS_LABEL", "Data"}}, true, "NTFS", "Data"},
        {{{"ID_FS_TYPE", "exfat"}}, true, "exFAT", ""},
        {{{"ID_FS_TYPE", "ext4"}, {"ID_FS_LABEL", "root"}}, true, "ext4", "root"},
        {{{"ID_FS_TYPE", "xfs"}}, true, "XFS", ""},
        {{{"ID_FS_TYPE", "crypto_LUKS"}}, true, "LUKS", ""},
        {{{"ID_FS_TYPE", "zfs_member"}}, false, "", ""},
        {{}, false, "", ""},
    };
    for (const row& r : rows) {
        detail::fs_info info;
        EXPECT_EQ(detail::udev_file_system(r.properties, info), r.known) << r.file_system;
        EXPECT_EQ(info.file_system, r.file_system);
        EXPECT_EQ(info.label, r.label);
    }
}

TEST_F(fake_linux, file_systems_come_from_the_volume_or_from_udev_where_it_cannot_be_read)
{
    set_backend(std::make_unique<linux_backend>(roots, udisks));
    // sdc's node becomes a folder, so sdc1 can be named only from udev.
    fs::remove(roots.dev / "sdc");
    fs::create_directories(roots.dev / "sdc");
    struct row {
        const char* node;
        bool known;
        const char* file_system;
        const char* label;
        bool free_space; // only a readable unmounted volume tells it
    };
    // loop5 is read directly, and loop6 and sdc1 fall back to udev. sda2 lies past the end of the
    // sparse sda file and has no udev entry, so nothing is known of it.
    const row rows[] = {
        {"loop5", true, "FAT", "WHOLE", true},
        {"loop6", true, "FAT32", "CAMERA", false},
        {"sdc1", true, "exFAT", "STICK", false},
        {"sda2", false, "", "", false},
    };
    for (const row& r : rows) {
        const std::string path = (roots.dev / r.node).string();
        std::string label, file_system;
        EXPECT_EQ(volumes::volume_information(path, label, file_system), r.known) << r.node;
        EXPECT_EQ(file_system, r.file_system) << r.node;
        EXPECT_EQ(label, r.label) << r.node;
        uint64_t total = 0, free = 0;
        EXPECT_EQ(volumes::disk_free_space(path, total, free), r.free_space) << r.node;
        if (r.free_space) {
            // mkfs.fat made 1024 KiB, so a total above 900 KiB leaves room for the file system's
            // own sectors.
            EXPECT_GT(total, 900u * 1024) << r.node;
            EXPECT_LE(free, total) << r.node;
        }
    }
}

// The nodes of the fake tree are plain files, so the kernel is never asked;
// a disk replaced since it was listed is not even opened.
TEST_F(fake_linux, only_the_disk_listed_is_asked_to_read_its_table_again)
{
    set_backend(std::make_unique<linux_backend>(roots, udisks));
    const std::string stick = "\\\\.\\PhysicalDrive4";
    // The stick's node is a regular file, so no table reread is asked.
    EXPECT_EQ(device::update_properties(stick).outcome, reread_outcome::not_a_block_device);

    // A new device number makes sdc another disk than the one listed.
    write_line(roots.sys / "block" / "sdc" / "dev", "8:48");
    const table_reread replaced = device::update_properties(stick);
    EXPECT_EQ(replaced.outcome, reread_outcome::failed);
    EXPECT_FALSE(replaced.visible());
    // rfind from position 0 matches only at the start, so why must begin with this text.
    EXPECT_EQ(replaced.why.rfind("the disk is now " + (roots.dev / "sdc").string() + " (8:48", 0), 0u)
        << replaced.why;

    // A volume name is refused here even though its disk is listed.
    EXPECT_EQ(device::update_properties(volumes::volume_for_partition(3, 1)).outcome, reread_outcome::failed)
        << "a volume is no disk";
}
