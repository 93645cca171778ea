/*
 * Reads partition tables back from disk images laid out by sfdisk, formatted by mkfs.fat, or
 * written byte by byte. table_of opens the image's first disk through image_backend and hands it
 * to read_partition_table, and expect_table compares number, start and length. Tests needing a
 * missing tool skip; the crafted test grows one image step by step, so each check also carries the
 * bytes of those before it.
 */
#include "platform/device.h"
#include "platform/image_backend.h"
#include "platform/partition_table.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace platform::detail;
using test_support::scratch_dir;

namespace {

std::vector<partition_entry> table_of(const std::string& image)
{
    const platform::image_backend images({image});
    const auto disk =
        images.open(images.disks()[0], platform::device::generic_read, platform::device::normal).bytes;
    return read_partition_table(*disk);
}

// One wanted partition in sectors; expect_table scales by the sector size, so {1, 2048, 8192}
// means byte 1048576, 4194304 bytes long.
struct expected {
    uint32_t number;
    uint64_t start_sector, sectors;
};

void expect_table(const std::vector<partition_entry>& got, const std::vector<expected>& want,
                  uint32_t sector_size = 512)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].number, want[i].number) << i;
        EXPECT_EQ(got[i].start, want[i].start_sector * sector_size) << i;
        EXPECT_EQ(got[i].length, want[i].sectors * sector_size) << i;
    }
}

void sfdisk(const std::string& image, const std::string& script)
{
    // The script carries backslash-n so that printf, not C++, turns it into newlines for sfdisk; a
    // failing sfdisk stops the test.
    ASSERT_EQ(test_support::run("printf '" + script + "' | sfdisk -q '" + image + "' >/dev/null 2>&1"), 0);
}

} // namespace

TEST(partition_table, mbr_primary_and_logical_partitions)
{
    if (!test_support::have_program("sfdisk"))
        return test_support::skip_missing("sfdisk");
    scratch_dir dir;
    const std::string image = dir.file("mbr.img");
    test_support::make_sparse_file(image, 64 << 20);
    sfdisk(image, "label: dos\\nstart=2048,size=8192,type=7\\nstart=10240,size=40960,type=5\\n"
                  "start=12288,size=4096,type=c\\nstart=18432,size=2048,type=83\\n");
    // The extended container at sector 10240 is not listed; its two logicals come back as 5 and 6
    // at their absolute sectors.
    expect_table(table_of(image), {{1, 2048, 8192}, {5, 12288, 4096}, {6, 18432, 2048}});
}

TEST(partition_table, gpt_entries_by_index)
{
    if (!test_support::have_program("sfdisk"))
        return test_support::skip_missing("sfdisk");
    scratch_dir dir;
    const std::string image = dir.file("gpt.img");
    test_support::make_sparse_file(image, 64 << 20);
    sfdisk(image, "label: gpt\\nstart=2048,size=4096\\nstart=8192,size=8192\\n");
    expect_table(table_of(image), {{1, 2048, 4096}, {2, 8192, 8192}});
}

TEST(partition_table, a_bare_file_system_is_one_volume)
{
    if (!test_support::have_program("mkfs.fat"))
        return test_support::skip_missing("mkfs.fat");
    scratch_dir dir;
    const std::string image = dir.file("fat.img");
    test_support::make_sparse_file(image, 8 << 20);
    ASSERT_EQ(test_support::run("mkfs.fat '" + image + "' >/dev/null"), 0);
    // With no table the whole image is volume 1 from byte 0: 8 MiB is 16384 sectors.
    expect_table(table_of(image), {{1, 0, (8 << 20) / 512}});
}

TEST(partition_table, crafted_tables_are_bounded)
{
    scratch_dir dir;
    const std::string image = dir.file("crafted.img");
    test_support::make_sparse_file(image, 1 << 20);
    // One 16-byte MBR slot: status at byte 0, type at 4, first sector and sector count
    // little-endian at 8 and 12.
    auto mbr_entry = [](uint8_t status, uint8_t type, uint32_t first, uint32_t count) {
        std::vector<uint8_t> e(16);
        e[0] = status;
        e[4] = type;
        for (int i = 0; i < 4; ++i) {
            e[8 + i] = uint8_t(first >> 8 * i);
            e[12 + i] = uint8_t(count >> 8 * i);
        }
        return e;
    };
    const std::vector<uint8_t> signature = {0x55, 0xAA};
    // An extended partition whose chain points back at itself, and a slot past the end.
    test_support::write_bytes(image, 446, mbr_entry(0, 0x05, 100, 1000));
    // Slot 1 runs 1048576 sectors from 1000, far past the image's 2048 sectors, and is absent from
    // the result.
    test_support::write_bytes(image, 462, mbr_entry(0, 0x07, 1000, 1 << 20));
    test_support::write_bytes(image, 510, signature);
    // The EBR at sector 100 holds a logical 10 sectors in, at absolute 110, and a link of 0 back
    // to itself.
    test_support::write_bytes(image, 100 * 512 + 446, mbr_entry(0, 0x07, 10, 20));
    test_support::write_bytes(image, 100 * 512 + 462, mbr_entry(0, 0x05, 0 + 0, 0));
    test_support::write_bytes(image, 100 * 512 + 510, signature);
    expect_table(table_of(image), {{5, 110, 20}});

    // A second extended partition numbers on; one at sector 0 would read the MBR as its EBR.
    test_support::write_bytes(image, 478, mbr_entry(0, 0x0F, 200, 100));
    // Slot 3 is extended but starts at sector 0; only the logical at 200 + 10 = 210 is added,
    // numbered 6 after the first chain's 5.
    test_support::write_bytes(image, 494, mbr_entry(0, 0x05, 0, 100));
    test_support::write_bytes(image, 200 * 512 + 446, mbr_entry(0, 0x0C, 10, 5));
    test_support::write_bytes(image, 200 * 512 + 510, signature);
    expect_table(table_of(image), {{5, 110, 20}, {6, 210, 5}});

    test_support::write_bytes(image, 100 * 512 + 462, mbr_entry(0, 0x05, 50, 10));
    // The first EBR now links to 100 + 50 = 150, whose link holds 0xFFFFFFFF; the check asks only
    // that the table stays bounded.
    test_support::write_bytes(image, 150 * 512 + 462, mbr_entry(0, 0x05, 0xFFFFFFFF, 10));
    test_support::write_bytes(image, 150 * 512 + 510, signature);
    EXPECT_LE(table_of(image).size(), 2u);

    // A status byte other than 0 or 0x80 means sector 0 holds no table.
    test_support::write_bytes(image, 446, mbr_entry(0x12, 0x07, 100, 10));
    // Slot 0's status is now 0x12, and the result is empty rather than one bare volume.
    EXPECT_TRUE(table_of(image).empty());
}
