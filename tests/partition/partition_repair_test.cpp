/*
 * Runs partition_repair_c end to end on image files. A test gives it the record from only_disk
 * through set_drive, runs the search with start and wait, and then calls plan_repair and repair.
 * Repair saves the old sector 0 in table_backup_folder and then writes a new table. The fixture
 * class builds one disk from the Windows sample and two mkfs.fat volumes, and gives each test a
 * sparse copy; the other tests place single boot sectors into small images. The checks cover what
 * the search finds, that only sector 0 changes, that sfdisk and mmls read the new table, every
 * refusal, the separate backups, and which old entries are dropped.
 */
#include "partition/partition_repair.h"
#include "partition/table_backup.h"

#include "disk_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using test_support::output_of;
using test_support::scratch_dir;

QStringList backups()
{
    // Names only, sorted; tests compare the lists from before and after a repair to find the
    // backups it added.
    return QDir(table_backup_folder()).entryList(QDir::Files, QDir::Name);
}

// Plans the repair of what the search found and writes it: -1 when there is
// no plan or the write fails.
int repair(partition_repair_c& worker, std::optional<table_scheme> scheme = std::nullopt)
{
    const std::optional<partition_repair_c::plan> plan = worker.plan_repair(scheme);
    // repair runs only with a plan; its own result comes back, which is 0 on success.
    return plan ? worker.repair(*plan) : -1;
}

// What a backup file saved of sector 0.
bytes saved_sector_0(const QString& name)
{
    QString why;
    const std::optional<table_backup> backup = load_table_backup(table_backup_folder() + "/" + name, why);
    // Only a backup whose first run starts at sector 0 counts; a load failure, or any other
    // backup, gives empty bytes.
    return backup && !backup->runs.empty() && backup->runs[0].first_sector == 0 ? backup->runs[0].bytes : bytes{};
}

// True when the two files hold the same bytes after the first `skip`.
bool same_bytes(const std::string& a, const std::string& b, uint64_t skip = 0)
{
    // cmp -i skips `skip` bytes in both files, so passing one sector compares everything after
    // sector 0.
    return test_support::run("cmp -s -i " + std::to_string(skip) + " '" + a + "' '" + b + "'") == 0;
}

// The Windows sample's NTFS partition with its table erased, followed by two
// FAT32 partitions placed at the chunk edges that the search's resume points
// make: the last tested sector of a chunk, and the chunk's last sector. Built
// once; every test works on a fresh copy.
class windows_and_fat32_disk : public testing::Test {
protected:
    struct fixture {
        scratch_dir dir;
        std::string pristine = dir.file("disk.img");
        bytes old_sector_0;
        QList<partition_item_s> expected;
    };

    static void SetUpTestSuite()
    {
        // Without any one of these tools nothing is built, and SetUp skips every test.
        missing_tool = test_support::missing_program({"gzip", "mkfs.fat", "sfdisk"});
        if (!missing_tool.empty())
            return;
        auto f = std::make_unique<fixture>();
        // The table Windows wrote is the truth about the NTFS extent.
        const std::optional<partition_item_s> ntfs = unpack_windows_sample(f->pristine);
        // A failed unpack or an undersized volume leaves shared empty, and SetUp then fails each
        // test's assertion.
        if (!ntfs)
            return;
        const uint64_t ntfs_start = ntfs->start_sector;
        const uint64_t ntfs_end = ntfs->end_sector;

        // The first FAT32 starts 254 free sectors after the NTFS end. The second starts 255 free
        // sectors after the first ends, since fat1_start + fat1_sectors is one past that end.
        const uint64_t fat1_start = ntfs_end + 1 + 254;
        // 200000 sectors leave room for two volumes of about 69632 sectors each plus the gap
        // between them.
        std::filesystem::resize_file(f->pristine, (fat1_start + 200000) * sector);
        const uint64_t fat1_sectors = make_fat32(f->pristine, fat1_start);
        const uint64_t fat2_start = fat1_start + fat1_sectors + 255;
        const uint64_t fat2_sectors = make_fat32(f->pristine, fat2_start);
        if (fat1_sectors < 60000 || fat2_sectors < 60000)
            return;

        // A zeroed sector 0 holding only a disk signature erases the Windows table, so the search
        // must find the NTFS volume by itself and the repair must keep the signature.
        f->old_sector_0.assign(sector, 0);
        const uint8_t signature[6] = {0xDE, 0xAD, 0xBE, 0xEF, 0x5A, 0xA5};
        std::memcpy(f->old_sector_0.data() + 440, signature, 6);
        test_support::write_bytes(f->pristine, 0, f->old_sector_0);

        f->expected = {{QStringLiteral("NTFS"), 7, ntfs_start, ntfs_end},
                       {QStringLiteral("FAT32"), 12, fat1_start, fat1_start + fat1_sectors - 1},
                       {QStringLiteral("FAT32"), 12, fat2_start, fat2_start + fat2_sectors - 1}};
        // shared is set only after every step has succeeded.
        shared = std::move(f);
    }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        if (!missing_tool.empty())
            return test_support::skip_missing(missing_tool);
        ASSERT_TRUE(shared) << "the disk could not be made";
        image = dir.file("disk.img");
        // Each test works on its own copy with holes kept, so no write reaches the pristine image.
        ASSERT_EQ(test_support::run("cp --sparse=always '" + shared->pristine + "' '" + image + "'"), 0);
    }

    static inline std::unique_ptr<fixture> shared;
    static inline std::string missing_tool;
    scratch_dir dir;
    std::string image;
};

TEST_F(windows_and_fat32_disk, search_finds_every_partition_and_changes_nothing)
{
    partition_repair_c worker;
    ASSERT_EQ(worker.set_drive(only_disk(image)), 0);
    worker.start();
    worker.wait();
    // Progress 1.0 shows the search ran to its end, and the byte comparison shows that searching
    // wrote nothing.
    EXPECT_EQ(worker.found(), shared->expected);
    EXPECT_EQ(worker.progress(), 1.0);
    EXPECT_TRUE(same_bytes(image, shared->pristine));
}

TEST_F(windows_and_fat32_disk, repaired_table_reads_back_in_other_tools)
{
    partition_repair_c worker;
    ASSERT_EQ(worker.set_drive(only_disk(image)), 0);
    worker.start();
    worker.wait();
    const QStringList backups_before = backups();

    ASSERT_EQ(repair(worker), 0);

    EXPECT_TRUE(same_bytes(image, shared->pristine, sector)) << "only sector 0 may change";
    const QJsonObject table =
        QJsonDocument::fromJson(QByteArray::fromStdString(output_of("sfdisk --json '" + image + "'")))
            .object()
            .value(QStringLiteral("partitiontable"))
            .toObject();
    EXPECT_EQ(table.value(QStringLiteral("label")).toString(), QStringLiteral("dos"));
    // sfdisk reports the disk identifier from the signature bytes at 440, which shows the repair
    // kept them.
    EXPECT_EQ(table.value(QStringLiteral("id")).toString(), QStringLiteral("0xefbeadde"));
    const QJsonArray partitions = table.value(QStringLiteral("partitions")).toArray();
    const QList<partition_item_s>& want = shared->expected;
    ASSERT_EQ(partitions.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const QJsonObject p = partitions[i].toObject();
        EXPECT_EQ(uint64_t(p.value(QStringLiteral("start")).toInteger()), want[i].start_sector) << i;
        EXPECT_EQ(uint64_t(p.value(QStringLiteral("size")).toInteger()),
                  want[i].end_sector - want[i].start_sector + 1) << i;
        // sfdisk prints type 7 as "7" and type 12 as "c"; only the first entry is bootable because
        // only slot 0 is activated.
        EXPECT_EQ(p.value(QStringLiteral("type")).toString(), want[i].type == 7 ? "7" : "c") << i;
        EXPECT_EQ(p.value(QStringLiteral("bootable")).toBool(), i == 0) << i;
    }
    // mmls is checked only where it is available; its listing must contain the second FAT32's
    // start.
    if (test_support::can_check_with("mmls")) {
        EXPECT_NE(output_of("mmls '" + image + "'").find(std::to_string(want[2].start_sector)),
                  std::string::npos);
    }

    // The old sector 0 is kept in a new backup named after the image.
    QStringList added = backups();
    // Removing the names seen before leaves only the backups this repair made.
    for (const QString& name : backups_before)
        added.removeAll(name);
    ASSERT_EQ(added.size(), 1);
    const QString image_name = QString::fromStdString(std::filesystem::path(image).filename().string());
    EXPECT_TRUE(added[0].startsWith(image_name + u'-')) << added[0].toStdString();
    EXPECT_EQ(worker.backup_path(), table_backup_folder() + "/" + added[0]);
    EXPECT_EQ(saved_sector_0(added[0]), shared->old_sector_0);
}

TEST(partition_repair, refuses_and_writes_nothing)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    make_image(image, 1 << 24, {{2048, ntfs_boot_sector(4095)}}); // 8 GiB, sparse
    const bytes old = test_support::read_bytes(image, 0, sector);

    partition_repair_c worker;
    // A worker with no drive has no plan to offer.
    EXPECT_EQ(repair(worker), -1) << "no drive";

    ASSERT_EQ(worker.set_drive(only_disk(image)), 0);
    worker.start();
    // The search over this large image has not been waited for, so it is still running when repair
    // is asked.
    EXPECT_EQ(repair(worker), -1) << "while the search runs";
    worker.stop();

    {
        const std::string blocked = dir.file("not-a-folder");
        write_file(blocked, {1}); // a file where the data folder should be
        // With a plain file where the data folder should be, the backup cannot be saved, and the
        // check after the block shows sector 0 was left untouched.
        const test_support::data_home_at home(blocked);
        EXPECT_EQ(repair(worker), -1) << "backup cannot be written";
    }
    EXPECT_EQ(test_support::read_bytes(image, 0, sector), old);

    // Listing only a missing image makes the drive impossible to open.
    test_support::use_disks({dir.file("missing.img")});
    EXPECT_EQ(repair(worker), -1) << "disk cannot be opened";
}

// A stick formatted without a table has its boot sector at sector 0: the
// search lists it, but the table written there would overwrite it.
TEST(partition_repair, never_writes_a_slot_at_sector_0)
{
    struct sector_0_case {
        const char* name;
        std::vector<placed_sector> placed;
        int result;
        uint32_t slot0_start; // of the written table
    } cases[] = {
        {"nothing found", {}, -1, 0},
        {"only the file system at sector 0", {{0, ntfs_boot_sector(4095)}}, -1, 0},
        {"another partition beside it", {{0, ntfs_boot_sector(4095)}, {8192, ntfs_boot_sector(4095)}}, 0, 8192},
    };
    for (const sector_0_case& c : cases) {
        scratch_dir dir;
        const std::string image = dir.file("disk.img");
        make_image(image, 65536, c.placed);
        const test_support::data_home_at home(dir.file("data"));
        const bytes old = test_support::read_bytes(image, 0, sector);

        partition_repair_c worker;
        ASSERT_EQ(worker.set_drive(only_disk(image)), 0);
        worker.start();
        worker.wait();
        if (!c.placed.empty()) {
            // The sector-0 file system comes first in the results, although no slot will hold it.
            EXPECT_EQ(worker.found().front().start_sector, 0u) << c.name << ": still listed";
        }
        EXPECT_EQ(repair(worker), c.result) << c.name;
        const bytes now = test_support::read_bytes(image, 0, sector);
        // A refused repair leaves sector 0 as it was and adds no backup. A successful one puts the
        // partition at 8192 into slot 0 and leaves slot 1 empty.
        if (c.result != 0) {
            EXPECT_EQ(now, old) << c.name;
            EXPECT_TRUE(backups().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(le32(now, 446 + 8), c.slot0_start) << c.name;
            EXPECT_EQ(le32(now, 446 + 16 + 8), 0u) << c.name;
        }
    }
}

TEST(partition_repair, every_repair_keeps_its_own_backup)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    // A sector 0 filled with 0x33 lets the backup of the first repair be told apart from that of
    // the second.
    bytes original(sector, 0x33);
    make_image(image, 16384, {{0, original}, {2048, ntfs_boot_sector(4095)}});
    const test_support::data_home_at home(dir.file("data"));

    partition_repair_c worker;
    ASSERT_EQ(worker.set_drive(only_disk(image)), 0);
    worker.start();
    worker.wait();
    ASSERT_EQ(repair(worker), 0);
    const bytes first_repair = test_support::read_bytes(image, 0, sector);
    // A second repair from the same search saves the first repair's sector 0 as a new backup
    // beside the first one.
    ASSERT_EQ(repair(worker), 0);

    QList<bytes> saved;
    for (const QString& name : backups())
        saved.append(saved_sector_0(name));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_TRUE(saved.contains(original));
    EXPECT_TRUE(saved.contains(first_repair));
}

// The NTFS volume at 2048 replaces slot 1; nothing stands for slot 2's Linux
// partition any more.
TEST(partition_repair, names_the_entries_of_the_current_table_it_drops)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    // The old table lists NTFS at 2048 in slot 1 and a type 83 entry at 20000 in slot 2, but only
    // the NTFS boot sector exists on the image.
    const bytes old = test_support::mbr_sector({{0x80, 0x07, 2048, 4096}, {0x00, 0x83, 20000, 8000}});
    make_image(image, 65536, {{0, old}, {2048, ntfs_boot_sector(4095)}});
    const test_support::data_home_at home(dir.file("data"));

    partition_repair_c worker;
    EXPECT_FALSE(worker.plan_repair(std::nullopt)) << "no drive";
    ASSERT_EQ(worker.set_drive(only_disk(image)), 0);
    worker.start();
    worker.wait();
    const std::optional<partition_repair_c::plan> plan = worker.plan_repair(std::nullopt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->choice.scheme, table_scheme::mbr);
    // Only slot 2's entry is dropped, with its first sector and count as the old table had them.
    EXPECT_EQ(plan->dropped, (QList<table_entry>{{2, 0x83, {}, 20000, 8000, 512}}));
    EXPECT_EQ(test_support::read_bytes(image, 0, sector), old) << "asking writes nothing";

    ASSERT_EQ(worker.repair(*plan), 0);
    // An image file is not a block device, so asking for the table to be reread reports that.
    EXPECT_EQ(worker.reread().outcome, platform::reread_outcome::not_a_block_device);
    // sector 0 now holds the new table, and the found NTFS replaces each of its entries.
    EXPECT_EQ(worker.plan_repair(std::nullopt)->dropped, QList<table_entry>{}) << "the new table drops nothing of itself";

    test_support::use_disks({dir.file("missing.img")});
    // With the listed image missing, sector 0 cannot be read and no plan comes back.
    EXPECT_FALSE(worker.plan_repair(std::nullopt)) << "sector 0 cannot be read";
}

} // namespace
