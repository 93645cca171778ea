#include "partition/partition_repair.h"

#include "disk_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using test_support::scratch_dir;

// The Windows sample's NTFS volume (its backup boot sector its last sector)
// and a FAT32 volume after it (its backup boot sector 6 sectors in). Built
// once; each case works on a fresh copy.
class backup_boot_sectors : public testing::Test {
protected:
    struct fixture {
        scratch_dir dir;
        std::string pristine = dir.file("disk.img");
        partition_item_s ntfs;
        partition_item_s fat32;
    };

    static void SetUpTestSuite()
    {
        if (!test_support::have_program("mkfs.fat"))
            return;
        auto f = std::make_unique<fixture>();
        const std::optional<partition_item_s> ntfs = unpack_windows_sample(f->pristine);
        if (!ntfs)
            return;

        const uint64_t fat_start = ntfs->end_sector + 1 + 2048;
        std::filesystem::resize_file(f->pristine, (fat_start + 80000) * sector);
        const uint64_t fat_sectors = make_fat32(f->pristine, fat_start);
        if (fat_sectors < 60000)
            return;
        f->ntfs = *ntfs;
        f->fat32 = {QStringLiteral("FAT32"), 12, fat_start, fat_start + fat_sectors - 1};
        shared = std::move(f);
    }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        if (!shared)
            GTEST_SKIP() << "needs gzip and mkfs.fat";
    }

    // The found list of a copy of the disk with these sectors zeroed.
    static QList<partition_item_s> found_without(const std::vector<uint64_t>& zeroed)
    {
        scratch_dir dir;
        const std::string image = dir.file("disk.img");
        if (test_support::run("cp --sparse=always '" + shared->pristine + "' '" + image + "'") != 0)
            return {};
        for (uint64_t at : zeroed)
            test_support::write_bytes(image, at * sector, bytes(sector, 0));
        partition_repair_c worker;
        worker.scan(only_disk(image));
        return worker.found();
    }

    static inline std::unique_ptr<fixture> shared;
};

TEST_F(backup_boot_sectors, are_no_partitions_of_their_own_and_stand_in_for_a_lost_primary)
{
    const partition_item_s ntfs = shared->ntfs;
    const partition_item_s fat32 = shared->fat32;
    struct backup_case {
        const char* name;
        std::vector<uint64_t> zeroed;
        QList<partition_item_s> expected;
    } cases[] = {
        {"both healthy", {}, {ntfs, fat32}},
        {"ntfs primary zeroed", {ntfs.start_sector}, {ntfs, fat32}},
        {"fat32 primary zeroed", {fat32.start_sector}, {ntfs, fat32}},
        {"both primaries zeroed", {ntfs.start_sector, fat32.start_sector}, {ntfs, fat32}},
        {"ntfs backup zeroed too: nothing left of it", {ntfs.start_sector, ntfs.end_sector}, {fat32}},
    };
    for (const backup_case& c : cases)
        EXPECT_EQ(found_without(c.zeroed), c.expected) << c.name;
}

} // namespace
