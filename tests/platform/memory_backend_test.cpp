// Disks in memory through the device and volume calls: volumes found from
// the partition table in the bytes, reads and writes through handles, and the
// same answers the image backend gives for the same bytes in a file.
#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/memory_backend.h"
#include "platform/volumes.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Stores the value little-endian, the byte order MBR entries use.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> 8 * i);
}

// An MBR disk of `sectors` sectors with primary partitions at the given
// (first sector, sector count) pairs.
std::vector<uint8_t> mbr_disk(uint32_t sector_size, uint32_t sectors,
                              const std::vector<std::pair<uint32_t, uint32_t>>& partitions)
{
    // Zero-filled, so entries past the given partitions stay empty.
    std::vector<uint8_t> bytes(size_t(sectors) * sector_size);
    for (size_t slot = 0; slot < partitions.size(); ++slot) {
        // Entries are 16 bytes each from offset 446; offset 8 holds the first sector and offset 12
        // the sector count.
        const size_t entry = 446 + 16 * slot;
        bytes[entry + 4] = 0x0C;
        put32(bytes, entry + 8, partitions[slot].first);
        put32(bytes, entry + 12, partitions[slot].second);
    }
    // The MBR signature, in the last two bytes of the first 512.
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    return bytes;
}

struct memory_disks : ::testing::Test {
    void SetUp() override
    {
        // Partition 2 starts at sector 4096, and writing "second" there lets reads check that a
        // volume starts at its partition.
        std::vector<uint8_t> first = mbr_disk(512, 8192, {{2048, 2048}, {4096, 4096}});
        std::copy_n("second", 6, first.begin() + 4096 * 512);
        // Disk 0 has two partitions in 512-byte sectors, disk 1 one partition at sector 256 of
        // 4096-byte sectors, and disk 2 no table at all.
        set_backend(std::make_unique<memory_backend>(std::vector<memory_disk>{
            {"first", first, 512},
            {"large", mbr_disk(4096, 4096, {{256, 512}}), 4096},
            {"blank", std::vector<uint8_t>(1024 * 512), 512}}));
    }
    void TearDown() override { test_support::use_disks({}); }
};

} // namespace

TEST_F(memory_disks, partitions_in_the_bytes_are_the_volumes)
{
    struct row {
        uint32_t disk, partition;
        uint64_t start, length;
        const char* mount_path;
    };
    // Start and length are sectors times each disk's sector size: large#1 starts at 256 × 4096 =
    // 1048576.
    const row rows[] = {
        {0, 1, 2048 * 512, 2048 * 512, "first#1"},
        {0, 2, 4096 * 512, 4096 * 512, "first#2"},
        {1, 1, 256 * 4096, 512 * 4096, "large#1"},
        // No table, no file system: the whole disk, for a deep scan.
        {2, 1, 0, 1024 * 512, "blank#1"},
    };
    std::vector<std::string> names;
    ASSERT_TRUE(volumes::find_volumes(names));
    ASSERT_EQ(names.size(), std::size(rows));
    for (size_t i = 0; i < names.size(); ++i) {
        const row& r = rows[i];
        EXPECT_EQ(volumes::volume_for_partition(r.disk, r.partition), names[i]);
        std::vector<std::string> paths;
        ASSERT_TRUE(volumes::path_names(names[i], paths));
        EXPECT_EQ(paths, std::vector<std::string>{r.mount_path});
        // Each memory volume's mount path reports a removable drive.
        EXPECT_EQ(volumes::drive_type(r.mount_path), unsigned(volumes::drive_removable));

        device::handle* h = device::open(names[i], device::query_only);
        ASSERT_NE(h, nullptr) << i;
        partition_information info;
        ASSERT_TRUE(device::partition_info(h, &info));
        EXPECT_EQ(info.starting_offset, r.start) << i;
        EXPECT_EQ(info.partition_length, r.length) << i;
        device::close(h);
    }
    EXPECT_NE(names[0], names[2]);
    std::string label = "?", file_system = "?";
    // Passes whether volume_information fails or succeeds with an empty file system name.
    EXPECT_FALSE(volumes::volume_information("blank#1", label, file_system) && !file_system.empty())
        << "a blank disk names no file system";
}

TEST_F(memory_disks, handles_read_and_write_the_bytes)
{
    device::handle* volume = device::open(volumes::volume_for_partition(0, 2), device::generic_read,
                                          device::no_buffering);
    ASSERT_NE(volume, nullptr);
    // Aligned to 4096 for the unbuffered handle; 8192 bytes cover the largest read below.
    alignas(4096) static uint8_t buffer[8192];
    uint32_t got = 0;
    ASSERT_TRUE(device::read(volume, buffer, 512, &got));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), "second");
    // 100 bytes before the end of partition 2's 4096 sectors: an 8192-byte read stops at the
    // volume end with 100 bytes, and the next read gives 0.
    ASSERT_TRUE(device::seek(volume, 4096 * 512 - 100));
    ASSERT_TRUE(device::read(volume, buffer, 8192, &got));
    EXPECT_EQ(got, 100u);
    ASSERT_TRUE(device::read(volume, buffer, 8192, &got));
    EXPECT_EQ(got, 0u);
    device::close(volume);

    const std::vector<uint8_t> sector(512, 0xAB);
    uint32_t done = 0;
    device::handle* ro = device::open("\\\\.\\PhysicalDrive0", device::generic_read);
    ASSERT_NE(ro, nullptr);
    // A handle opened for reading only refuses writes.
    EXPECT_FALSE(device::write(ro, sector.data(), 512, &done));
    device::close(ro);

    device::handle* rw = device::open("\\\\.\\PhysicalDrive0", device::generic_read | device::generic_write);
    ASSERT_NE(rw, nullptr);
    EXPECT_TRUE(device::is_writable(rw));
    EXPECT_TRUE(device::check_verify(rw));
    ASSERT_TRUE(device::seek(rw, 8192 * 512 - 256));
    // Only 256 bytes remain before the disk's end, so a 512-byte write fails.
    EXPECT_FALSE(device::write(rw, sector.data(), 512, &done));
    ASSERT_TRUE(device::seek(rw, 4096 * 512));
    // Byte 4096 × 512 is partition 2's first byte, so this overwrites "second"; reopening the
    // volume shows the 0xAB sector there.
    ASSERT_TRUE(device::write(rw, sector.data(), 512, &done));
    EXPECT_EQ(done, 512u);
    device::close(rw);

    volume = device::open(volumes::volume_for_partition(0, 2), device::generic_read);
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(device::read(volume, buffer, 512, &got));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 512), sector);
    device::close(volume);
}

TEST_F(memory_disks, a_volume_has_the_geometry_of_its_disk)
{
    device::handle* h = device::open(volumes::volume_for_partition(1, 1), device::query_only);
    ASSERT_NE(h, nullptr);
    disk_geometry g;
    ASSERT_TRUE(device::drive_geometry(h, &g));
    EXPECT_EQ(g.bytes_per_sector, 4096u);
    // The 4096 sectors fall below one 255 × 63 cylinder, so the expected geometry has 64 heads of
    // 32 sectors: 4096 / 2048 = 2 cylinders.
    EXPECT_EQ(g.cylinders, 4096 / (64 * 32)); // below one 255 x 63 cylinder
    EXPECT_EQ(g.media_type, uint32_t(removable_media));
    device::close(h);
    // Only disks 0 to 2 exist.
    EXPECT_EQ(device::open("\\\\.\\PhysicalDrive3", device::query_only), nullptr);
}

TEST(memory_and_image_disks, report_the_same_file_system)
{
    if (!test_support::have_program("mkfs.fat"))
        return test_support::skip_missing("mkfs.fat");
    test_support::scratch_dir dir;
    const std::string volume = dir.file("volume.img"), image = dir.file("disk.img");
    // The 4 MiB volume exactly fills the 8192-sector partition at sector 2048 of a 16384-sector
    // disk.
    test_support::make_sparse_file(volume, 4 << 20);
    ASSERT_EQ(test_support::run("mkfs.fat -n SAMELABEL '" + volume + "' >/dev/null"), 0);
    std::vector<uint8_t> disk = mbr_disk(512, 16384, {{2048, 8192}});
    const std::vector<uint8_t> fat = test_support::read_file(volume);
    std::copy(fat.begin(), fat.end(), disk.begin() + 2048 * 512);
    test_support::make_sparse_file(image, disk.size());
    test_support::write_bytes(image, 0, disk);

    struct answers {
        std::string label, file_system;
        uint64_t total = 0, free = 0;
    };
    auto ask = [](const std::string& mount_path) {
        answers a;
        EXPECT_TRUE(volumes::volume_information(mount_path, a.label, a.file_system));
        EXPECT_TRUE(volumes::disk_free_space(mount_path, a.total, a.free));
        return a;
    };
    // The image backend names a volume by file path plus #1, the memory backend by disk name plus
    // #1.
    test_support::use_disks({image});
    const answers from_file = ask(image + "#1");
    set_backend(std::make_unique<memory_backend>(std::vector<memory_disk>{{"disk", disk}}));
    const answers from_memory = ask("disk#1");
    test_support::use_disks({});

    EXPECT_EQ(from_file.file_system, "FAT");
    EXPECT_EQ(from_file.label, "SAMELABEL");
    EXPECT_GT(from_file.free, 0u);
    EXPECT_EQ(from_memory.file_system, from_file.file_system);
    EXPECT_EQ(from_memory.label, from_file.label);
    EXPECT_EQ(from_memory.total, from_file.total);
    EXPECT_EQ(from_memory.free, from_file.free);
}
