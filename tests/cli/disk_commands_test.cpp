/*
 * Drives the program's disk commands on image files that stand in for disks, and checks their
 * output, exit status and the bytes left on the images. find-partitions, disks and volumes only
 * read; repair and restore-mbr want --yes, save what they overwrite in the data folder passed to
 * run_cli, and are undone by restore or restore-mbr. Some tests build disks by hand from NTFS boot
 * sectors placed at chosen sectors; others use sfdisk, sgdisk, fdisk or mkfs and are skipped when
 * a tool is missing. Those tools also read back the tables the repair writes, so their output is
 * checked too.
 */
#include "cli_runner.h"
#include "partition/table_backup.h"
#include "platform/bytes/little_endian.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

using test_support::scratch_dir;

namespace {

// The demo's lost-partition disk: FAT32 at 2048, NTFS at 135168, sector 0 zeroed.
struct lost_disk : ::testing::Test {
    scratch_dir dir;
    // The image path is built from dir, so dir must be declared first: members are initialized in
    // declaration order.
    std::string image = dir.file("lost.img");

    void SetUp() override
    {
        // The demo tool needs these programs; a missing one skips the test instead of failing it.
        if (const std::string tool = test_support::missing_program({"mkfs.fat", "mcopy", "sfdisk"}); !tool.empty())
            return test_support::skip_missing(tool);
        // Builds the lost-partition image from the compressed NTFS sample; every test of this
        // fixture starts from that image.
        ASSERT_EQ(test_support::run(std::string(ZORVANE_DEMO_TOOL) + " '" + image + "' '" +
                                    ZORVANE_TEST_DATA + "/ntfs-lastaccess.raw.gz'"),
                  0);
    }
};

// The JSON of find-partitions is a top-level array with one object per volume found.
QJsonArray partitions_of(const cli_result& r)
{
    return r.json().array();
}

// What a backup saved of sector 0; empty when it is none or holds none.
std::vector<uint8_t> saved_sector_0(const std::string& path)
{
    // A failed load fills why, which is then ignored. Only the first run is looked at, and only
    // when it starts at sector 0, so a backup of other sectors also gives an empty vector and
    // fails the comparisons.
    QString why;
    const std::optional<table_backup> backup = load_table_backup(QString::fromStdString(path), why);
    return backup && !backup->runs.empty() && backup->runs[0].first_sector == 0 ? backup->runs[0].bytes
                                                                                 : std::vector<uint8_t>{};
}

} // namespace

TEST_F(lost_disk, find_partitions_reports_both_in_found_order_and_writes_nothing)
{
    // The whole image is read first, so the final comparison proves the search wrote nothing to
    // it.
    const auto before = test_support::read_file(image);
    // A disk can be named by its number or by its Windows-style device path; both must give the
    // same two volumes.
    for (const QString disk : {"0", "\\\\.\\PhysicalDrive0"}) {
        const cli_result r = run_cli({"find-partitions", disk, "--json"}, {image});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        const QJsonArray found = partitions_of(r);
        ASSERT_EQ(found.size(), 2);
        const QString basic_data = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
        // FAT32 at 2048 spans 131072 sectors, so it ends at 2048 + 131072 − 1 = 133119; type 12 is
        // 0x0C, which sfdisk prints as type=c further down.
        EXPECT_EQ(found[0].toObject(), (QJsonObject{{"file_system", "FAT32"}, {"type", 12}, {"type_guid", basic_data},
                                                    {"start_sector", 2048}, {"end_sector", 133119}}));
        // NTFS at 135168 spans 518144 sectors: 135168 + 518144 − 1 = 653311.
        EXPECT_EQ(found[1].toObject(), (QJsonObject{{"file_system", "NTFS"}, {"type", 7}, {"type_guid", basic_data},
                                                    {"start_sector", 135168}, {"end_sector", 653311}}));
        EXPECT_TRUE(r.err.isEmpty()) << "progress only on a terminal";
    }
    EXPECT_EQ(test_support::read_file(image), before);
}

// The image's path where a DISK is taken searches the same disk.
TEST_F(lost_disk, an_image_path_stands_for_a_disk)
{
    const cli_result by_number = run_cli({"find-partitions", "0", "--json"}, {image});
    // The disk list here holds only another name, so disk 0 is not the image: the volumes can only
    // be found by following the given path.
    const cli_result by_path = run_cli({"find-partitions", QString::fromStdString(image), "--json"}, {"elsewhere.img"});
    ASSERT_EQ(by_path.status, 0) << by_path.err.constData();
    // The whole JSON must match, not only the number of volumes.
    EXPECT_EQ(by_path.json(), by_number.json());
    EXPECT_EQ(partitions_of(by_path).size(), 2);
}

// With --resume the search keeps its state: the same command lists what it
// found without reading the disk again; a state of another disk is refused.
TEST_F(lost_disk, find_partitions_resumes_from_its_state_file)
{
    // The state file sits beside the image and does not exist before the next run.
    const QString state = QString::fromStdString(image) + ".state";
    const cli_result plain = run_cli({"find-partitions", "0", "--json"}, {image});
    const cli_result kept = run_cli({"find-partitions", "0", "--json", "--resume", state}, {image});
    ASSERT_EQ(kept.status, 0) << kept.err.constData();
    // With a new state file the search runs in full and must report what the plain search does.
    EXPECT_EQ(kept.json(), plain.json());

    const auto disk = test_support::read_file(image);
    // The image is made again as a sparse file of the same size, so the same answer can then only
    // come from the state file.
    test_support::make_sparse_file(image, disk.size());
    const cli_result again = run_cli({"find-partitions", "0", "--json", "--resume", state}, {image});
    ASSERT_EQ(again.status, 0) << again.err.constData();
    EXPECT_EQ(again.json(), plain.json()) << "the ended search read the disk again";

    // Growing the image by 16 MiB makes it another disk for the state: the search is refused with
    // status 1 and prints nothing on standard output.
    test_support::make_sparse_file(image, disk.size() + (16 << 20));
    const cli_result other = run_cli({"find-partitions", "0", "--resume", state}, {image});
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(other.err.contains("not of this one")) << other.err.constData();
    EXPECT_TRUE(other.out.isEmpty());
}

TEST_F(lost_disk, repair_needs_confirmation_then_writes_a_table_other_tools_read)
{
    // Without --yes, repair is a usage error with status 2, and sector 0 is still all zeros.
    const cli_result refused = run_cli({"repair", "0"}, {image});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(test_support::read_bytes(image, 0, 512), std::vector<uint8_t>(512, 0));

    // The third argument names the folder where backups go; it lies inside the scratch folder so
    // the loop below can find them.
    const cli_result r = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QJsonObject report = r.json().object();
    EXPECT_EQ(report.value("partitions").toArray().size(), 2);
    EXPECT_EQ(report.value("dropped").toArray(), QJsonArray()) << "a zeroed sector 0 holds no table";
    EXPECT_TRUE(report.value("written").toBool());
    // The image is a plain file, not a block device, and the report's reread field says so.
    EXPECT_EQ(report.value("reread").toString(), "not_a_block_device");
    // sfdisk -d reads the written table back: FAT32 becomes a bootable type c entry and NTFS a
    // type 7 one, with the sizes worked out above. The padding in the expected strings follows
    // sfdisk's dump columns exactly.
    const std::string table = test_support::output_of("sfdisk -d '" + image + "' 2>/dev/null");
    EXPECT_NE(table.find("start=        2048, size=      131072, type=c, bootable"), std::string::npos) << table;
    EXPECT_NE(table.find("start=      135168, size=      518144, type=7"), std::string::npos) << table;

    // The backup holds the old, zeroed sector 0, is named after the image and
    // is said where it is.
    size_t backups = 0;
    // Every regular file under the data folder is counted. Exactly one must exist, and for it the
    // saved sector, the file name, the line on standard error and the path in the JSON are all
    // checked.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.file("data"))) {
        if (entry.is_regular_file()) {
            ++backups;
            EXPECT_EQ(saved_sector_0(entry.path().string()), std::vector<uint8_t>(512, 0));
            const std::string image_name = std::filesystem::path(image).filename().string();
            // rfind at position 0 is a prefix test: the backup's name must begin with the image's
            // file name and a hyphen.
            EXPECT_EQ(entry.path().filename().string().rfind(image_name + "-", 0), 0u) << entry.path();
            const QByteArray said = "the old sector 0 is saved in " + QByteArray::fromStdString(entry.path().string());
            EXPECT_NE(r.err.indexOf(said), -1) << r.err.constData();
            EXPECT_EQ(report.value("backup").toString().toStdString(), entry.path().string());
        }
    }
    EXPECT_EQ(backups, 1u);
}

namespace {

// A boot sector that passes the search's NTFS test, naming `sectors` sectors.
std::vector<uint8_t> ntfs_boot_sector(uint64_t sectors)
{
    // Only these fields are set: the OEM name at byte 3, the sector count at 0x28 and the 55 AA
    // signature. Every other byte stays zero.
    std::vector<uint8_t> s(512, 0);
    const char oem[] = "NTFS    ";
    std::copy(oem, oem + 8, s.begin() + 3);
    for (int i = 0; i < 8; ++i)
        s[0x28 + i] = uint8_t((sectors - 1) >> (8 * i));
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

} // namespace

// Each refusal names its reason and leaves the disk as it was.
TEST(cli_repair, refuses_what_it_must_not_write)
{
    // Each row places NTFS boot sectors, may damage the image further, and names the error repair
    // must give.
    struct refusal {
        const char* name;
        std::vector<uint64_t> ntfs_at; // boot sectors of 4096-sector volumes
        std::string disk_suffix;        // the image's logical sector size
        const char* message;
    } rows[] = {
        {"a file system at sector 0 only", {0}, "", "no partition the table can hold"},
        {"a GPT that names sectors beyond the disk's end", {2048}, "", "fewer than its GPT was made for"},
    };
    for (const refusal& r : rows) {
        scratch_dir dir;
        const std::string image = dir.file("disk.img");
        // 64 MiB is 131072 sectors of 512 bytes.
        test_support::make_sparse_file(image, 64 << 20);
        for (uint64_t at : r.ntfs_at)
            test_support::write_bytes(image, at * 512, ntfs_boot_sector(4096));
        // The GPT row is told apart by its name. A missing sgdisk ends the whole test here, after
        // the first row has already run.
        if (std::string(r.name).starts_with("a GPT")) {
            if (!test_support::have_program("sgdisk"))
                return test_support::skip_missing("sgdisk");
            // Made for a disk twice the size: the disk was cut short, or is another one.
            test_support::make_sparse_file(image, 128 << 20);
            ASSERT_EQ(test_support::run("sgdisk -n 1:2048:+2M '" + image + "' >/dev/null 2>&1"), 0);
            std::filesystem::resize_file(image, 64 << 20);
        }
        // Both refusals must leave every byte of the image as it was, which this copy lets the
        // test check.
        const auto before = test_support::read_file(image);

        // disk_suffix is empty in both rows, so the image is read with 512-byte sectors.
        const cli_result result = run_cli({"repair", "0", "--yes"}, {image + r.disk_suffix}, dir.file("data"));
        EXPECT_EQ(result.status, 1) << r.name;
        EXPECT_TRUE(result.err.contains(r.message)) << r.name << ": " << result.err.constData();
        EXPECT_EQ(test_support::read_file(image), before) << r.name;
    }
}

// Five NTFS volumes: the fifth gets no slot, and the output says which and why.
TEST(cli_repair, names_the_slots_it_wrote_and_why_a_partition_was_left_out)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    test_support::make_sparse_file(image, 64 << 20);
    // Each volume is 4096 sectors long and the next one starts 4096 sectors on (2048 + 4096 =
    // 6144), so the five lie back to back with no free sector between them.
    const uint64_t starts[] = {2048, 6144, 10240, 14336, 18432};
    for (uint64_t at : starts)
        test_support::write_bytes(image, at * 512, ntfs_boot_sector(4096));

    // Status 0: four volumes are written, and leaving out the fifth does not fail the repair.
    const cli_result human = run_cli({"repair", "0", "--yes"}, {image}, dir.file("data"));
    ASSERT_EQ(human.status, 0) << human.err.constData();
    EXPECT_TRUE(human.out.contains("left out: NTFS at sector 18432 (4096 sectors): more than four"))
        << human.out.constData();
    // The starts of the first and fourth volumes, the first and last written slots, must appear in
    // the human output.
    for (uint64_t at : {2048, 14336})
        EXPECT_TRUE(human.out.contains(QByteArray::number(at))) << at;

    // This run repairs the already repaired image and must still find all five volumes.
    const cli_result json = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
    ASSERT_EQ(json.status, 0) << json.err.constData();
    const QJsonArray found = json.json().object().value("partitions").toArray();
    ASSERT_EQ(found.size(), 5);
    // Slots count from 0: the volumes fill slots 0 to 3 in found order, and the fifth gets none.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(found[i].toObject().value("slot").toInt(-1), i) << i;
    EXPECT_FALSE(found[4].toObject().contains("slot"));
    EXPECT_EQ(found[4].toObject().value("left_out").toString(), "more than four");
}

namespace {

// A 32 MiB disk whose NTFS volume at 2048 the search finds, under this sector 0.
std::string disk_with_sector_0(const scratch_dir& dir, const std::vector<uint8_t>& sector_0,
                               const char* name = "disk.img")
{
    // 32 MiB is 65536 sectors; the NTFS volume at 2048 names 4096 sectors and so ends at 6143.
    const std::string image = dir.file(name);
    test_support::make_sparse_file(image, 32 << 20);
    test_support::write_bytes(image, 0, sector_0);
    test_support::write_bytes(image, 2048 * 512, ntfs_boot_sector(4096));
    return image;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The file is given the size of bytes before the bytes are written into it.
    test_support::make_sparse_file(path, bytes.size());
    test_support::write_bytes(path, 0, bytes);
}

size_t files_in(const std::string& folder)
{
    // Before any backup is made the data folder may not exist; that counts as no files, and the
    // directory iterator is never started on it.
    if (!std::filesystem::exists(folder))
        return 0;
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

} // namespace

// The volume at 2048 replaces the current table's first partition; what else
// the table holds would be lost, so it is named and written only with --force.
TEST(cli_repair, names_the_partitions_of_the_current_table_it_would_drop_and_wants_force)
{
    // table_option defaults to empty; the GPT row adds --table mbr, which asks for an MBR on a
    // disk that holds a GPT.
    struct row {
        const char* name;
        std::vector<test_support::table_slot> table;
        QByteArray said;
        QJsonObject dropped;
        QStringList table_option = {};
    } rows[] = {
        {"a Linux partition",
         {{0x80, 0x07, 2048, 4096}, {0x00, 0x83, 40000, 8000}},
         "dropped: partition 2 of the current table, type 0x83 at sector 40000, 8000 sectors (3.91M)",
         {{"partition", 2}, {"type", 0x83}, {"gpt", false}, {"start_sector", 40000}, {"sectors", 8000}}},
        {"a GPT",
         {{0x00, 0xEE, 1, 65535}},
         "dropped: partition 1 of the current table, type 0xee (GPT) at sector 1, 65535 sectors (32.00M): the disk holds a GPT",
         {{"partition", 1}, {"type", 0xEE}, {"gpt", true}, {"start_sector", 1}, {"sectors", 65535}},
         {"--table", "mbr"}},
    };
    for (const row& r : rows) {
        scratch_dir dir;
        // In the Linux row the first entry, 0x07 at 2048 for 4096 sectors, matches the volume
        // found there, so only the 0x83 entry at 40000 would be lost. In the GPT row the single
        // 0xEE entry covers sectors 1 to 65535, all of the 65536-sector disk after sector 0.
        const std::vector<uint8_t> old = test_support::mbr_sector(r.table);
        const std::string image = disk_with_sector_0(dir, old);

        const cli_result human = run_cli(QStringList{"repair", "0", "--yes"} + r.table_option, {image}, dir.file("data"));
        EXPECT_EQ(human.status, 1) << r.name;
        // 8000 sectors × 512 = 4,096,000 bytes, shown as 3.91M (4,096,000 / 1,048,576 ≈ 3.906);
        // 65535 sectors make about 31.9995 MiB, shown as 32.00M.
        EXPECT_TRUE(human.out.contains(r.said)) << r.name << ": " << human.out.constData();
        EXPECT_TRUE(human.err.contains("would drop 1 partition of the current table")) << human.err.constData();
        const cli_result json =
            run_cli(QStringList{"repair", "0", "--yes", "--json"} + r.table_option, {image}, dir.file("data"));
        EXPECT_EQ(json.status, 1) << r.name;
        EXPECT_EQ(json.json().object().value("dropped").toArray(), QJsonArray{r.dropped}) << r.name;
        // toBool(true) makes a missing written field fail the check, so the report must say false
        // outright.
        EXPECT_FALSE(json.json().object().value("written").toBool(true)) << r.name;
        // The refusal must leave sector 0 as it was and save no backup.
        EXPECT_EQ(test_support::read_bytes(image, 0, 512), old) << r.name;
        EXPECT_EQ(files_in(dir.file("data")), 0u) << r.name << ": refused before the backup";

        // --force writes despite the drop, and the dropped partition is still reported.
        const cli_result forced =
            run_cli(QStringList{"repair", "0", "--yes", "--force"} + r.table_option, {image}, dir.file("data"));
        ASSERT_EQ(forced.status, 0) << r.name << ": " << forced.err.constData();
        EXPECT_TRUE(forced.out.contains(r.said)) << r.name;
        EXPECT_TRUE(forced.out.contains("not a block device")) << forced.out.constData();
        // Offset 446 is the first MBR partition entry, and its start sector lies 8 bytes into it;
        // it must now read 2048, the start of the NTFS volume found.
        EXPECT_EQ(platform::le32(test_support::read_bytes(image, 446 + 8, 4).data()), 2048u) << r.name;
    }
}

// Repair, then restore the copy it saved: sector 0 is again what it was, and
// the repaired one is saved in turn.
TEST(cli_restore_mbr, gives_back_the_sector_0_a_repair_replaced)
{
    scratch_dir dir;
    // One bootable 0x07 entry at 2048. The repair must still write a different sector 0, which the
    // ASSERT_NE below requires so that the restore has something to undo.
    const std::vector<uint8_t> original = test_support::mbr_sector({{0x80, 0x07, 2048, 4096}});
    const std::string image = disk_with_sector_0(dir, original);
    const cli_result repair = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
    ASSERT_EQ(repair.status, 0) << repair.err.constData();
    // The JSON report gives the backup's path, which restore-mbr then reads.
    const QString backup = repair.json().object().value("backup").toString();
    const std::vector<uint8_t> repaired = test_support::read_file(image);
    ASSERT_NE(std::vector<uint8_t>(repaired.begin(), repaired.begin() + 512), original);

    // Without --yes, restore-mbr shows the backup's table, asks for --yes and exits with status 2.
    const cli_result asked = run_cli({"restore-mbr", "0", backup}, {image}, dir.file("data"));
    EXPECT_EQ(asked.status, 2);
    EXPECT_TRUE(asked.out.contains("partition 1: type 0x07 at sector 2048, 4096 sectors")) << asked.out.constData();
    EXPECT_TRUE(asked.err.contains("add --yes")) << asked.err.constData();
    EXPECT_EQ(test_support::read_file(image), repaired) << "without --yes nothing is written";

    const cli_result restored = run_cli({"restore-mbr", "0", backup, "--yes"}, {image}, dir.file("data"));
    ASSERT_EQ(restored.status, 0) << restored.err.constData();
    // Only the first 512 bytes may change back; the rest of the image must stay as the repair left
    // it.
    std::vector<uint8_t> expected = repaired;
    std::copy(original.begin(), original.end(), expected.begin());
    EXPECT_EQ(test_support::read_file(image), expected) << "sector 0 as it was, the rest untouched";
    EXPECT_TRUE(restored.out.contains("not a block device")) << restored.out.constData();

    const QByteArray saved_said = "the old sector 0 is saved in ";
    const qsizetype at = restored.out.indexOf(saved_said);
    ASSERT_NE(at, -1) << restored.out.constData();
    // Takes the text after the announcement up to the end of its line. It must be a new file, not
    // the backup just restored, and it must hold the repaired sector 0.
    const QByteArray saved = restored.out.mid(at + saved_said.size()).split('\n').front();
    EXPECT_NE(saved, backup.toUtf8());
    EXPECT_EQ(saved_sector_0(saved.toStdString()), std::vector<uint8_t>(repaired.begin(), repaired.begin() + 512));
}

// The usual lost table is a sector 0 zeroed or overwritten: the copy a repair
// saves of it ends in no 55 AA, and is still written back, byte for byte.
TEST(cli_restore_mbr, gives_back_a_sector_0_that_held_no_table)
{
    // A fixed byte pattern that varies with the offset stands for an overwritten sector 0.
    std::vector<uint8_t> garbage(512);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 37 + 11);
    // A zeroed sector 0 and an overwritten one are each tried on a disk of their own.
    for (const std::vector<uint8_t>& original : {std::vector<uint8_t>(512, 0), garbage}) {
        scratch_dir dir;
        const std::string image = disk_with_sector_0(dir, original);
        const cli_result repair = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
        ASSERT_EQ(repair.status, 0) << repair.err.constData();
        const QString backup = repair.json().object().value("backup").toString();
        // The repair must have changed sector 0, or restoring the original would prove nothing.
        ASSERT_NE(test_support::read_bytes(image, 0, 512), original);

        const cli_result restored = run_cli({"restore-mbr", "0", backup, "--yes"}, {image}, dir.file("data"));
        ASSERT_EQ(restored.status, 0) << restored.err.constData();
        // The restore says the sector holds no table, yet writes it back all the same.
        EXPECT_TRUE(restored.out.contains("holds no partition table")) << restored.out.constData();
        EXPECT_EQ(test_support::read_bytes(image, 0, 512), original);
    }
}

TEST(cli_restore_mbr, refuses_what_is_no_saved_sector_0_and_writes_nothing)
{
    scratch_dir dir;
    // good is a full 512-byte sector. The short and long files differ from it by one byte, and a
    // folder stands where a file is expected.
    const std::vector<uint8_t> good = test_support::mbr_sector({{0x80, 0x07, 2048, 4096}});
    write_file(dir.file("good.mbr"), good);
    write_file(dir.file("short.mbr"), std::vector<uint8_t>(good.begin(), good.end() - 1));
    std::vector<uint8_t> long_sector = good;
    long_sector.push_back(0);
    write_file(dir.file("long.mbr"), long_sector);
    std::filesystem::create_directory(dir.file("folder.mbr"));

    struct row {
        const char* backup;
        std::string disk_suffix;
        const char* message;
    } rows[] = {
        {"missing.mbr", "", "it does not exist"},
        {"folder.mbr", "", "it is not a regular file"},
        {"short.mbr", "", "it is no backup of partition table sectors"},
        {"long.mbr", "", "it is no backup of partition table sectors"},
        {"good.mbr", "@4096", "it holds 512-byte sectors, the disk has 4096-byte ones"},
    };
    for (const row& r : rows) {
        // Sector 0 is written as zeros again for each row at the same path, so each row starts
        // from the same disk.
        const std::string image = disk_with_sector_0(dir, std::vector<uint8_t>(512, 0), "zeroed.img");
        const cli_result result = run_cli({"restore-mbr", "0", QString::fromStdString(dir.file(r.backup)), "--yes"},
                                          {image + r.disk_suffix}, dir.file("data"));
        EXPECT_EQ(result.status, 1) << r.backup;
        EXPECT_TRUE(result.err.contains(r.message)) << r.backup << ": " << result.err.constData();
        EXPECT_EQ(test_support::read_bytes(image, 0, 512), std::vector<uint8_t>(512, 0)) << r.backup;
        // Each refusal comes before any backup is made, so the data folder stays empty.
        EXPECT_EQ(files_in(dir.file("data")), 0u) << r.backup;
    }
}

TEST(cli_errors, bad_input_gives_one_line_and_a_non_zero_status)
{
    scratch_dir dir;
    const std::string image = dir.file("small.img");
    // A 1 MiB image of zeros holds no volume to find.
    test_support::make_sparse_file(image, 1 << 20);
    struct row {
        QStringList arguments;
        int status;
    };
    // Status 2 marks a bad command line and status 1 a command that failed on its input. sda names
    // no disk, disk 3 is not in a list of one, and repair finds nothing to write.
    const row rows[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"find-partitions"}, 2},
        {{"find-partitions", "0", "--bogus"}, 2},
        {{"find-partitions", "sda"}, 1},
        {{"find-partitions", "3"}, 1},
        {{"repair", "0", "--yes"}, 1}, // nothing found: sector 0 is left alone
        {{"restore-mbr", "0"}, 2},
    };
    for (const row& r : rows) {
        const cli_result result = run_cli(r.arguments, {image});
        EXPECT_EQ(result.status, r.status) << r.arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty());
        EXPECT_TRUE(result.out.isEmpty());
    }
    // A folder given as the disk cannot be read as one, which fails with status 1.
    const cli_result unreadable = run_cli({"find-partitions", "0"}, {dir.path().string()});
    EXPECT_EQ(unreadable.status, 1);
}

// An image that cannot be opened is left out; the one after it keeps its number.
TEST(cli_disks, lists_each_disk_with_its_geometry_backing_and_description)
{
    scratch_dir dir;
    const std::string image = dir.file("d.img");
    const std::string small = dir.file("small.img");
    // 1024 × 255 × 63 sectors of 512 bytes is 8,422,686,720 bytes, which the listing reports back
    // as cylinders, tracks per cylinder and sectors per track; 8,422,686,720 / 2^30 ≈ 7.84, hence
    // 7.84G.
    test_support::make_sparse_file(image, 1024ULL * 255 * 63 * 512);
    test_support::make_sparse_file(small, 1 << 20);
    // The middle path does not exist, so the list holds two disks and small.img keeps number 2.
    const std::vector<std::string> disks = {image, dir.file("absent.img"), small};

    const cli_result r = run_cli({"disks", "--json"}, disks);
    ASSERT_EQ(r.status, 0);
    const QJsonArray listed = r.json().array();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toObject(), (QJsonObject{{"number", 0},
                                                 {"path", "\\\\.\\PhysicalDrive0"},
                                                 {"description", "d.img, 7.84G"},
                                                 {"size", qint64(8422686720)},
                                                 {"bytes_per_sector", 512},
                                                 {"cylinders", 1024},
                                                 {"tracks_per_cylinder", 255},
                                                 {"sectors_per_track", 63},
                                                 {"backing", QString::fromStdString(image)}}));
    EXPECT_EQ(listed[1].toObject().value("number").toInt(), 2);
    EXPECT_EQ(listed[1].toObject().value("path").toString(), "\\\\.\\PhysicalDrive2");

    const cli_result table = run_cli({"disks"}, disks);
    ASSERT_EQ(table.status, 0);
    // The table form shows each path followed by its description in parentheses; the small image's
    // size is left unchecked.
    for (const char* shown : {"\\\\.\\PhysicalDrive0 (d.img, 7.84G)", "\\\\.\\PhysicalDrive2 (small.img, "})
        EXPECT_NE(table.out.indexOf(shown), -1) << shown << "\n" << table.out.constData();
}

// A disk without a table is one volume without a file system, for a deep
// scan; a disk that cannot be read is said, not left out in silence.
TEST_F(lost_disk, volumes_lists_a_blank_disk_whole_and_names_a_disk_it_cannot_read)
{
    const std::string missing = dir.file("missing.img");
    // The lost disk's sector 0 is zeroed, so it has no table and is listed as one volume spanning
    // the whole file. The missing second image is named on standard error, and the command still
    // succeeds.
    const cli_result r = run_cli({"volumes", "--json"}, {image, missing});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QJsonArray volumes = r.json().array();
    ASSERT_EQ(volumes.size(), 1);
    const QJsonObject whole = volumes[0].toObject();
    EXPECT_EQ(whole["file_system"].toString(), "");
    EXPECT_EQ(whole["disk_number"].toInt(), 0);
    EXPECT_EQ(whole["partition_bytes"].toInteger(), qint64(std::filesystem::file_size(image)));
    EXPECT_TRUE(r.err.contains("cannot open \\\\.\\PhysicalDrive1 for reading: ")) << r.err.constData();
}

// With no volume to list because no disk can be read, the list could not be
// had: that is said, and is no success.
TEST_F(lost_disk, volumes_fails_when_no_disk_can_be_read)
{
    // With only an unreadable disk there is nothing to list: standard output says so and the
    // status is 1.
    const cli_result r = run_cli({"volumes"}, {dir.file("missing.img")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains("no volumes")) << r.out.constData();
    EXPECT_TRUE(r.err.contains("cannot open \\\\.\\PhysicalDrive0 for reading: ")) << r.err.constData();
}

namespace {

// A disk of `megabytes` with an NTFS boot sector at each start, naming
// `sectors` sectors.
std::string disk_of_volumes(const scratch_dir& dir, uint64_t megabytes, const std::vector<uint64_t>& starts,
                            uint64_t sectors)
{
    // Every call names the file disk.img, so one scratch folder holds one such disk.
    const std::string image = dir.file("disk.img");
    test_support::make_sparse_file(image, megabytes << 20);
    for (uint64_t at : starts)
        test_support::write_bytes(image, at * 512, ntfs_boot_sector(sectors));
    return image;
}

// Repairs, then restores the backup the repair saved: the disk is again
// byte for byte what it was.
void expect_restore_undoes(const std::string& image, const std::vector<uint8_t>& before, const QString& backup,
                           const scratch_dir& dir)
{
    // Unlike restore-mbr, this compares the whole file, so restore must give back every sector the
    // repair replaced, not only sector 0.
    const cli_result restored = run_cli({"restore", "0", backup, "--yes"}, {image}, dir.file("data"));
    ASSERT_EQ(restored.status, 0) << restored.err.constData();
    EXPECT_TRUE(restored.out.contains("are restored from")) << restored.out.constData();
    EXPECT_EQ(test_support::read_file(image), before);
}

} // namespace

// Six volumes: three in the slots, three logical behind extended boot
// records in the gaps before them, as sfdisk reads them.
TEST(cli_repair, writes_more_than_four_partitions_as_logical_ones)
{
    if (!test_support::have_program("sfdisk"))
        return test_support::skip_missing("sfdisk");
    scratch_dir dir;
    std::vector<uint64_t> starts;
    // Starts are 10240 sectors apart and each volume is 8192 sectors long, which leaves a gap of
    // 2048 sectors before every volume after the first.
    for (uint64_t i = 0; i < 6; ++i)
        starts.push_back(2048 + i * 10240);
    const std::string image = disk_of_volumes(dir, 64, starts, 8192);
    const std::vector<uint8_t> before = test_support::read_file(image);

    const cli_result r = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.json().object().value("table").toString(), "mbr");
    const QJsonArray placed = r.json().object().value("partitions").toArray();
    ASSERT_EQ(placed.size(), 6);
    // No volume takes slot 3: the first three take slots 0 to 2 and the logical ones are numbered
    // from 4. The dump must also hold an extended entry of type f.
    const int slot_of[] = {0, 1, 2, 4, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(placed[i].toObject().value("slot").toInt(-1), slot_of[i]) << i;
    std::string table = test_support::output_of("sfdisk -d '" + image + "' 2>/dev/null");
    // Spaces are removed so the search does not depend on sfdisk's column padding.
    std::erase(table, ' ');
    for (uint64_t at : starts)
        EXPECT_NE(table.find("start=" + std::to_string(at) + ",size=8192,type=7"), std::string::npos) << table;
    EXPECT_NE(table.find("type=f"), std::string::npos) << table;
    // The repair wrote into the gaps too, and restore must give those sectors back as well.
    expect_restore_undoes(image, before, r.json().object().value("backup").toString(), dir);
}

// A GPT disk whose second entry was deleted, or whose primary table was
// wiped with sector 0: the repair writes a GPT again with every partition,
// keeping the disk's GUID and the GUIDs and names the surviving table knew;
// sgdisk finds no problem; restore gives back every sector it replaced.
TEST(cli_repair, rebuilds_a_gpt_keeping_its_guids_and_names)
{
    if (!test_support::have_program("sgdisk"))
        return test_support::skip_missing("sgdisk");
    struct damage {
        const char* name;
        const char* command; // %s: the image
        bool second_known;   // the surviving table still names the second partition
    } damages[] = {
        {"an entry deleted", "sgdisk -d 2 '%s'", false},
        {"sector 0 and the primary table wiped", "dd if=/dev/zero of='%s' bs=512 count=34 conv=notrunc", true},
    };
    // Each damage gets its own disk with three NTFS volumes of 8192 sectors at 2048, 10240 and
    // 18432, which sgdisk then covers with named entries.
    for (const damage& d : damages) {
        scratch_dir dir;
        const std::string image = disk_of_volumes(dir, 64, {2048, 10240, 18432}, 8192);
        // +4M is 8192 sectors of 512 bytes, so each entry spans exactly its volume.
        ASSERT_EQ(test_support::run("sgdisk -U 11111111-2222-3333-4444-555555555555"
                                    " -n 1:2048:+4M -c 1:One -u 1:AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
                                    " -n 2:10240:+4M -c 2:Two -u 2:22222222-2222-2222-2222-222222222222"
                                    " -n 3:18432:+4M -c 3:Three -u 3:33333333-3333-3333-3333-333333333333 '" +
                                    image + "' >/dev/null 2>&1"),
                  0);
        char command[256];
        // The damage command takes the image path in place of %s.
        std::snprintf(command, sizeof command, d.command, image.c_str());
        // sgdisk -d 2 removes the entry from both tables, so no copy keeps the second partition's
        // GUID or name. dd zeroes sectors 0 to 33, the protective MBR, the primary header and its
        // entries, while the backup table at the disk's end still names all three.
        ASSERT_EQ(test_support::run(std::string(command) + " >/dev/null 2>&1"), 0) << d.name;
        const std::vector<uint8_t> before = test_support::read_file(image);

        const cli_result r = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
        ASSERT_EQ(r.status, 0) << d.name << ": " << r.err.constData();
        EXPECT_EQ(r.json().object().value("table").toString(), "gpt") << d.name;
        EXPECT_EQ(r.json().object().value("dropped").toArray(), QJsonArray()) << d.name;
        EXPECT_NE(test_support::output_of("sgdisk -v '" + image + "' 2>&1").find("No problems found"),
                  std::string::npos)
            << d.name;
        EXPECT_NE(test_support::output_of("sgdisk -p '" + image + "' 2>&1")
                      .find("Disk identifier (GUID): 11111111-2222-3333-4444-555555555555"),
                  std::string::npos)
            << d.name;
        struct kept {
            int number;
            const char* guid;
            const char* name;
        };
        // Partitions 1 and 3 keep their GUIDs and names after either damage; the second only when
        // the backup table survived.
        std::vector<kept> expected = {{1, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "'One'"},
                                      {3, "33333333-3333-3333-3333-333333333333", "'Three'"}};
        if (d.second_known)
            expected.push_back({2, "22222222-2222-2222-2222-222222222222", "'Two'"});
        for (const kept& k : expected) {
            const std::string info = test_support::output_of("sgdisk -i " + std::to_string(k.number) + " '" + image + "' 2>&1");
            EXPECT_NE(info.find(std::string("Partition unique GUID: ") + k.guid), std::string::npos) << d.name << info;
            EXPECT_NE(info.find(std::string("Partition name: ") + k.name), std::string::npos) << d.name << info;
        }
        // After either damage the second volume is found by its boot sector and written again at
        // 10240.
        EXPECT_NE(test_support::output_of("sgdisk -i 2 '" + image + "' 2>&1").find("First sector: 10240"),
                  std::string::npos)
            << d.name;
        expect_restore_undoes(image, before, r.json().object().value("backup").toString(), dir);
    }
}

// A disk of 4096-byte sectors is searched and repaired in its own sectors.
TEST(cli_repair, repairs_a_disk_of_4096_byte_sectors_in_its_own_sectors)
{
    if (!test_support::have_program("fdisk"))
        return test_support::skip_missing("fdisk");
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    test_support::make_sparse_file(image, 64 << 20);
    // fdisk with 4096-byte sectors makes a GPT with two 8 MiB partitions at 256 and 4352, then
    // deletes the second, so the table holds only the first.
    ASSERT_EQ(test_support::run("printf 'g\\nn\\n1\\n256\\n+8M\\nn\\n2\\n4352\\n+8M\\nw\\n' | fdisk -b 4096 '" + image +
                                "' >/dev/null 2>&1 && printf 'd\\n2\\nw\\n' | fdisk -b 4096 '" + image +
                                "' >/dev/null 2>&1"),
              0);
    for (uint64_t at : {256, 4352}) {
        // The boot sector names 2048 sectors of 4096 bytes, which is 8 MiB, the size of each
        // partition fdisk made.
        std::vector<uint8_t> boot = ntfs_boot_sector(2048);
        platform::put_le16(boot.data() + 0x0B, 4096);
        test_support::write_bytes(image, at * 4096, boot);
    }
    // With @4096 starts and ends are counted in 4096-byte sectors: 4352 + 2047 = 6399.
    const cli_result found = run_cli({"find-partitions", "0", "--json"}, {image + "@4096"});
    ASSERT_EQ(found.status, 0) << found.err.constData();
    ASSERT_EQ(found.json().array().size(), 2);
    EXPECT_EQ(found.json().array()[1].toObject().value("start_sector").toInt(), 4352);
    EXPECT_EQ(found.json().array()[1].toObject().value("end_sector").toInt(), 4352 + 2047);

    const cli_result r = run_cli({"repair", "0", "--yes", "--json"}, {image + "@4096"}, dir.file("data"));
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.json().object().value("table").toString(), "gpt");
    std::string listed = test_support::output_of("fdisk -b 4096 -l '" + image + "' 2>&1");
    std::erase(listed, ' ');
    // With spaces removed each line runs device, start, end, sectors and size together: partition
    // 1 spans 256 to 2303, 2048 sectors, 8M; partition 2 spans 4352 to 6399.
    EXPECT_NE(listed.find("disk.img1256230320488M"), std::string::npos) << listed;
    EXPECT_NE(listed.find("disk.img24352639920488M"), std::string::npos) << listed;
}

// A 3 TiB sparse disk whose only partition, an ext4 past 2 TiB, is lost:
// the search steps over the holes rather than read them, finds the volume
// where it starts, and the repair writes a GPT sgdisk accepts: the one that
// survives, and where none does, as the partition ends past 32-bit sectors.
TEST(cli_repair, finds_and_repairs_a_volume_past_2_tib_of_a_sparse_disk)
{
    if (const std::string tool = test_support::missing_program({"sgdisk", "mkfs.ext4"}); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    // 2^32 + 2048 sectors of 512 bytes lie just past 2 TiB, so this start does not fit in 32 bits.
    const uint64_t start = (uint64_t(1) << 32) + 2048;
    // 131072 sectors make a 64 MiB ext4 volume.
    const uint64_t sectors = 131072;
    const std::string volume = dir.file("ext4.img");
    test_support::make_sparse_file(volume, sectors * 512);
    ASSERT_EQ(test_support::run("mkfs.ext4 -q '" + volume + "'"), 0);
    struct loss {
        const char* name;
        bool gpt_left; // the partition's entry made and deleted again, or no table at all
    };
    for (const loss& l : {loss{"its entry deleted", true}, loss{"no table", false}}) {
        const std::string image = dir.file("disk.img");
        // A 3 TiB sparse image; the test writes only the sectors it needs.
        test_support::make_sparse_file(image, uint64_t(3) << 40);
        if (l.gpt_left) {
            // sgdisk makes an entry at the volume's start and deletes it at once, which leaves an
            // empty GPT behind.
            ASSERT_EQ(test_support::run("sgdisk -n 1:" + std::to_string(start) + ":+" + std::to_string(sectors) +
                                        " -t 1:8300 -d 1 '" + image + "' >/dev/null 2>&1"),
                      0);
        }
        // dd copies the ext4 volume to its start. conv=sparse skips blocks of zeros so the image
        // stays sparse, and notrunc keeps its 3 TiB size.
        ASSERT_EQ(test_support::run("dd if='" + volume + "' of='" + image + "' bs=512 seek=" + std::to_string(start) +
                                    " conv=sparse,notrunc status=none"),
                  0);

        const cli_result found = run_cli({"find-partitions", "0", "--json"}, {image});
        ASSERT_EQ(found.status, 0) << found.err.constData();
        ASSERT_EQ(found.json().array().size(), 1) << l.name << found.out.constData();
        const QJsonObject ext4 = found.json().array()[0].toObject();
        EXPECT_EQ(ext4.value("file_system").toString(), "ext4") << l.name;
        // toInteger keeps the 64-bit start whole, where toInt could not hold it.
        EXPECT_EQ(ext4.value("start_sector").toInteger(), start) << l.name;
        EXPECT_EQ(ext4.value("end_sector").toInteger(), start + sectors - 1) << l.name;

        const cli_result r = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_EQ(r.json().object().value("table").toString(), "gpt") << l.name;
        const std::string verified = test_support::output_of("sgdisk -v '" + image + "' 2>&1");
        EXPECT_NE(verified.find("No problems found"), std::string::npos) << l.name << verified;
        // The space after each number makes the match exact, so a longer number with the same
        // leading digits does not pass.
        const std::string entry = test_support::output_of("sgdisk -i 1 '" + image + "' 2>&1");
        EXPECT_NE(entry.find("First sector: " + std::to_string(start) + " "), std::string::npos) << entry;
        EXPECT_NE(entry.find("Last sector: " + std::to_string(start + sectors - 1) + " "), std::string::npos)
            << entry;
    }
}
