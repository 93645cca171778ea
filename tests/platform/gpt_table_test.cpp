/*
 * Checks read_gpt and detail::read_partition_table against GPT disks that sgdisk and fdisk write
 * into sparse image files. Each test opens its image through disk_of, which reaches it through
 * image_backend like any other disk. It then reads the primary and backup copies and compares
 * partition numbers, GUID text, sector bounds, UTF-16 names and attributes with what the tool was
 * told to write. The sgdisk fixture partitions its image in SetUp, so a test that damages the
 * image can call SetUp again to start from a newly partitioned disk.
 */
#include "platform/device.h"
#include "platform/gpt_table.h"
#include "platform/image_backend.h"
#include "platform/partition_table.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using test_support::scratch_dir;

namespace {

// Builds an image_backend from one entry, opens the first disk it lists for generic read and
// returns only that disk's byte reader; disks()[0] assumes the entry yields at least one disk.
std::unique_ptr<device_bytes> disk_of(const std::string& entry)
{
    const image_backend images({entry});
    return images.open(images.disks()[0], device::generic_read, device::normal).bytes;
}

// A 64 MiB disk partitioned by sgdisk: a data partition with a name beyond
// ASCII, and a Linux one with attribute bit 63, both with GUIDs of our own.
class sgdisk_disk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::have_program("sgdisk"))
            return test_support::skip_missing("sgdisk");
        test_support::make_sparse_file(image_, 64 << 20);
        // Partition 1 covers 8 MiB from sector 2048, so it ends at 2048 + 16384 - 1 = 18431. A
        // start of 0 for partition 2 lets sgdisk take the next free sector, which the damage test
        // expects to be 18432.
        ASSERT_EQ(test_support::run("sgdisk -U 11111111-2222-3333-4444-555555555555"
                                    " -n 1:2048:+8M -t 1:0700 -c 1:'Data Ü' -u 1:AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
                                    " -n 2:0:+16M -t 2:8300 -c 2:linux -A 2:set:63"
                                    " -u 2:01234567-89AB-CDEF-0123-456789ABCDEF '" +
                                    image_ + "' >/dev/null 2>&1"),
                  0);
    }

    // The copy label only tags failures, so a mismatch names the primary, backup or damage case
    // that produced it. Names compare as UTF-16 strings, which is how the non-ASCII Ü is checked.
    static void expect_sgdisk_table(const std::optional<gpt_table>& gpt, const char* copy)
    {
        ASSERT_TRUE(gpt) << copy;
        EXPECT_EQ(gpt->disk.text(), "11111111-2222-3333-4444-555555555555") << copy;
        ASSERT_EQ(gpt->partitions.size(), 2u) << copy;
        const gpt_partition& data = gpt->partitions[0];
        EXPECT_EQ(data.number, 1u);
        EXPECT_EQ(data.type.text(), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
        EXPECT_EQ(data.id.text(), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        EXPECT_EQ(data.first_sector, 2048u);
        EXPECT_EQ(data.last_sector, 18431u);
        EXPECT_EQ(data.name, u"Data Ü");
        const gpt_partition& linux_fs = gpt->partitions[1];
        EXPECT_EQ(linux_fs.number, 2u);
        EXPECT_EQ(linux_fs.type.text(), "0FC63DAF-8483-4772-8E79-3D69D8477DE4");
        EXPECT_EQ(linux_fs.id.text(), "01234567-89AB-CDEF-0123-456789ABCDEF");
        // -A 2:set:63 sets only the top bit, so attributes must equal 1 << 63 with no other bit
        // set.
        EXPECT_EQ(linux_fs.attributes, uint64_t(1) << 63);
        EXPECT_EQ(linux_fs.name, u"linux");
    }

    scratch_dir dir_;
    // dir_ is declared first because members are initialised in declaration order and image_ is
    // built from dir_.
    std::string image_ = dir_.file("gpt.img");
};

} // namespace

TEST_F(sgdisk_disk, both_copies_give_names_guids_and_attributes)
{
    const std::unique_ptr<device_bytes> disk = disk_of(image_);
    const std::optional<gpt_table> primary = read_gpt(*disk, gpt_copy::primary);
    expect_sgdisk_table(primary, "primary");
    // The primary header sits in sector 1 and points to the disk's last sector for its backup: (64
    // << 20) / 512 - 1 = 131071.
    EXPECT_EQ(primary->header_sector, 1u);
    EXPECT_EQ(primary->backup_sector, (64u << 20) / 512 - 1);
    const std::optional<gpt_table> backup = read_gpt(*disk, gpt_copy::backup);
    expect_sgdisk_table(backup, "backup");
    // The backup mirrors the primary: its own sector is the primary's backup_sector, and it points
    // back to sector 1.
    EXPECT_EQ(backup->header_sector, primary->backup_sector);
    EXPECT_EQ(backup->backup_sector, 1u);
}

// A wiped header, or an entry changed behind the CRC of the array, refuses
// the primary copy; the disk's partitions then come from the backup.
TEST_F(sgdisk_disk, a_damaged_primary_is_refused_and_the_backup_read)
{
    struct damage {
        const char* name;
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    // With 512-byte sectors the primary header is at byte 512 and the entry array at byte 1024. In
    // the GPT layout, byte 32 of an entry starts its first LBA, and header byte 80 holds the count
    // of entries.
    for (const damage& d : {damage{"header wiped", 512, std::vector<uint8_t>(512, 0)},
                            damage{"entry changed", 1024 + 32, {0x01}},
                            damage{"header field changed", 512 + 80, {0x7F}}}) {
        // Running SetUp again rewrites the table, so each case damages a newly partitioned image
        // and not one an earlier case changed.
        SetUp();
        test_support::write_bytes(image_, d.offset, d.bytes);
        const std::unique_ptr<device_bytes> disk = disk_of(image_);
        EXPECT_FALSE(read_gpt(*disk, gpt_copy::primary)) << d.name;
        expect_sgdisk_table(read_gpt(*disk, gpt_copy::backup), d.name);
        const std::vector<detail::partition_entry> listed = detail::read_partition_table(*disk);
        ASSERT_EQ(listed.size(), 2u) << d.name;
        // read_partition_table gives starts in bytes, so sector 18432 becomes 18432 * 512.
        EXPECT_EQ(listed[1].start, 18432u * 512) << d.name;
    }
}

// fdisk writes a GPT in 4096-byte sectors: its header is at byte 4096, its
// sectors count 4 KiB.
TEST(gpt_table, a_disk_of_4096_byte_sectors_is_read_in_its_own_sectors)
{
    if (!test_support::have_program("fdisk"))
        return test_support::skip_missing("fdisk");
    scratch_dir dir;
    const std::string image = dir.file("4k.img");
    test_support::make_sparse_file(image, 64 << 20);
    ASSERT_EQ(test_support::run("printf 'g\\nn\\n1\\n256\\n+8M\\nw\\n' | fdisk -b 4096 '" + image +
                                "' >/dev/null 2>&1"),
              0);
    // The @4096 suffix is what lets read_gpt find the table in this image; the plain path, read at
    // the end, finds none.
    const std::unique_ptr<device_bytes> disk = disk_of(image + "@4096");
    for (const gpt_copy copy : {gpt_copy::primary, gpt_copy::backup}) {
        const std::optional<gpt_table> gpt = read_gpt(*disk, copy);
        ASSERT_TRUE(gpt);
        ASSERT_EQ(gpt->partitions.size(), 1u);
        EXPECT_EQ(gpt->partitions[0].first_sector, 256u);
        EXPECT_EQ(gpt->partitions[0].last_sector, 256u + 2048 - 1);
    }
    const std::vector<detail::partition_entry> listed = detail::read_partition_table(*disk);
    ASSERT_EQ(listed.size(), 1u);
    // The partition starts at sector 256, which is byte 256 * 4096 = 1 MiB, and +8M is 2048
    // sectors of 4096 bytes.
    EXPECT_EQ(listed[0].start, 256u * 4096);
    EXPECT_EQ(listed[0].length, 2048u * 4096);
    // Read as 512-byte sectors the same bytes hold no GPT.
    EXPECT_FALSE(read_gpt(*disk_of(image), gpt_copy::primary));
}
