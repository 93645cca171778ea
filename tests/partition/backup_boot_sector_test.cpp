/*
 * Checks that a partition scan reports each volume once: a surviving boot-sector backup is never
 * listed as a partition of its own, yet it keeps a volume whose primary boot sector was zeroed.
 * SetUpTestSuite builds one image from the NTFS sample plus two FAT32 volumes and stores it in
 * `shared`. found_without scans a sparse copy of that image with chosen sectors zeroed.
 */
#include "partition/partition_repair.h"

#include "disk_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using test_support::scratch_dir;

// The Windows sample's NTFS volume (its backup boot sector its last sector),
// a FAT32 volume after it (its backup boot sector 6 sectors in) and another,
// formatted without its partition's offset (hidden sectors 0). Built once;
// each case works on a fresh copy.
class backup_boot_sectors : public testing::Test {
protected:
    struct fixture {
        scratch_dir dir;
        std::string pristine = dir.file("disk.img");
        partition_item_s ntfs;
        partition_item_s fat32;
        partition_item_s untabled;
    };

    static void SetUpTestSuite()
    {
        // With gzip or mkfs.fat missing, `shared` stays null and SetUp skips each case rather than
        // failing it.
        missing_tool = test_support::missing_program({"gzip", "mkfs.fat"});
        if (!missing_tool.empty())
            return;
        auto f = std::make_unique<fixture>();
        const std::optional<partition_item_s> ntfs = unpack_windows_sample(f->pristine);
        if (!ntfs)
            return;

        // The first FAT32 begins 2048 sectors past the NTFS volume's last sector and the second
        // 80000 sectors later. The file ends 80000 sectors after that, so each FAT32 gets at most
        // 80000 sectors.
        const uint64_t fat_start = ntfs->end_sector + 1 + 2048;
        const uint64_t untabled_start = fat_start + 80000;
        std::filesystem::resize_file(f->pristine, (untabled_start + 80000) * sector);
        const uint64_t fat_sectors = make_fat32(f->pristine, fat_start);
        const uint64_t untabled_sectors = make_fat32(f->pristine, untabled_start);
        // A smaller volume leaves `shared` null, so SetUp fails every case with "the disk could
        // not be made".
        if (fat_sectors < 60000 || untabled_sectors < 60000)
            return;
        // Zeroes the 4-byte hidden-sectors field at 0x1C in both the primary and its backup 6
        // sectors in, so neither names the volume's offset.
        for (uint64_t copy : {untabled_start, untabled_start + 6})
            test_support::write_bytes(f->pristine, copy * sector + 0x1C, bytes(4, 0));
        f->ntfs = *ntfs;
        f->fat32 = {QStringLiteral("FAT32"), 12, fat_start, fat_start + fat_sectors - 1};
        f->untabled = {QStringLiteral("FAT32"), 12, untabled_start, untabled_start + untabled_sectors - 1};
        shared = std::move(f);
    }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        if (!missing_tool.empty())
            return test_support::skip_missing(missing_tool);
        ASSERT_TRUE(shared) << "the disk could not be made";
    }

    // The found list of a copy of the disk with these sectors zeroed.
    static QList<partition_item_s> found_without(const std::vector<uint64_t>& zeroed)
    {
        scratch_dir dir;
        const std::string image = dir.file("disk.img");
        // A failed copy returns an empty list, which matches no expected list.
        if (test_support::run("cp --sparse=always '" + shared->pristine + "' '" + image + "'") != 0)
            return {};
        for (uint64_t at : zeroed)
            test_support::write_bytes(image, at * sector, bytes(sector, 0));
        partition_repair_c worker;
        worker.scan(only_disk(image));
        return worker.found();
    }

    static inline std::unique_ptr<fixture> shared;
    static inline std::string missing_tool;
};

TEST_F(backup_boot_sectors, are_no_partitions_of_their_own_and_stand_in_for_a_lost_primary)
{
    const partition_item_s ntfs = shared->ntfs;
    const partition_item_s fat32 = shared->fat32;
    const partition_item_s untabled = shared->untabled;
    struct backup_case {
        const char* name;
        std::vector<uint64_t> zeroed;
        QList<partition_item_s> expected;
    } cases[] = {
        {"all healthy", {}, {ntfs, fat32, untabled}},
        {"ntfs primary zeroed", {ntfs.start_sector}, {ntfs, fat32, untabled}},
        {"fat32 primary zeroed", {fat32.start_sector}, {ntfs, fat32, untabled}},
        {"both primaries zeroed", {ntfs.start_sector, fat32.start_sector}, {ntfs, fat32, untabled}},
        {"ntfs backup zeroed too: nothing left of it", {ntfs.start_sector, ntfs.end_sector}, {fat32, untabled}},
        {"primary zeroed of a fat32 without hidden sectors", {untabled.start_sector}, {ntfs, fat32, untabled}},
    };
    // Every case expects all three volumes while a backup survives; only zeroing both NTFS sectors
    // drops that volume.
    for (const backup_case& c : cases)
        EXPECT_EQ(found_without(c.zeroed), c.expected) << c.name;
}

} // namespace
