#include "cli_runner.h"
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
    std::string image = dir.file("lost.img");

    void SetUp() override
    {
        for (const char* tool : {"mkfs.fat", "mcopy", "sfdisk"})
            if (!test_support::have_program(tool))
                GTEST_SKIP() << tool << " missing";
        ASSERT_EQ(test_support::run(std::string(ZORVANE_DEMO_TOOL) + " '" + image + "' '" +
                                    ZORVANE_TEST_DATA + "/ntfs-lastaccess.raw.gz'"),
                  0);
    }
};

QJsonArray partitions_of(const cli_result& r)
{
    return r.json().array();
}

} // namespace

TEST_F(lost_disk, find_partitions_reports_both_in_found_order_and_writes_nothing)
{
    const auto before = test_support::read_file(image);
    for (const QString disk : {"0", "\\\\.\\PhysicalDrive0"}) {
        const cli_result r = run_cli({"find-partitions", disk, "--json"}, {image});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        const QJsonArray found = partitions_of(r);
        ASSERT_EQ(found.size(), 2);
        EXPECT_EQ(found[0].toObject(), (QJsonObject{{"file_system", "FAT32"}, {"type", 12},
                                                    {"start_sector", 2048}, {"end_sector", 133119}}));
        EXPECT_EQ(found[1].toObject(), (QJsonObject{{"file_system", "NTFS"}, {"type", 7},
                                                    {"start_sector", 135168}, {"end_sector", 653311}}));
        EXPECT_TRUE(r.err.isEmpty()) << "progress only on a terminal";
    }
    EXPECT_EQ(test_support::read_file(image), before);
}

TEST_F(lost_disk, repair_needs_confirmation_then_writes_a_table_other_tools_read)
{
    const cli_result refused = run_cli({"repair", "0"}, {image});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(test_support::read_bytes(image, 0, 512), std::vector<uint8_t>(512, 0));

    const cli_result r = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(partitions_of(r).size(), 2);
    const std::string table = test_support::output_of("sfdisk -d '" + image + "' 2>/dev/null");
    EXPECT_NE(table.find("start=        2048, size=      131072, type=c, bootable"), std::string::npos) << table;
    EXPECT_NE(table.find("start=      135168, size=      518144, type=7"), std::string::npos) << table;

    // The backup holds the old, zeroed sector 0, is named after the image and
    // is said where it is.
    size_t backups = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.file("data"))) {
        if (entry.is_regular_file()) {
            ++backups;
            EXPECT_EQ(test_support::read_file(entry.path().string()), std::vector<uint8_t>(512, 0));
            const std::string image_name = std::filesystem::path(image).filename().string();
            EXPECT_EQ(entry.path().filename().string().rfind(image_name + "-", 0), 0u) << entry.path();
            const QByteArray said = "the old sector 0 is saved in " + QByteArray::fromStdString(entry.path().string());
            EXPECT_NE(r.err.indexOf(said), -1) << r.err.constData();
        }
    }
    EXPECT_EQ(backups, 1u);
}

namespace {

// A boot sector that passes the search's NTFS test, naming `sectors` sectors.
std::vector<uint8_t> ntfs_boot_sector(uint64_t sectors)
{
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
    struct refusal {
        const char* name;
        std::vector<uint64_t> ntfs_at; // boot sectors of 4096-sector volumes
        std::string disk_suffix;        // the image's logical sector size
        const char* message;
    } rows[] = {
        {"a file system at sector 0 only", {0}, "", "no partition the table can hold"},
        {"4096-byte sectors", {2048}, "@4096", "has 4096-byte logical sectors"},
    };
    for (const refusal& r : rows) {
        scratch_dir dir;
        const std::string image = dir.file("disk.img");
        test_support::make_sparse_file(image, 64 << 20);
        for (uint64_t at : r.ntfs_at)
            test_support::write_bytes(image, at * 512, ntfs_boot_sector(4096));
        const auto before = test_support::read_file(image);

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
    const uint64_t starts[] = {2048, 6144, 10240, 14336, 18432};
    for (uint64_t at : starts)
        test_support::write_bytes(image, at * 512, ntfs_boot_sector(4096));

    const cli_result human = run_cli({"repair", "0", "--yes"}, {image}, dir.file("data"));
    ASSERT_EQ(human.status, 0) << human.err.constData();
    EXPECT_TRUE(human.out.contains("left out: NTFS at sector 18432 (4096 sectors): more than four"))
        << human.out.constData();
    for (uint64_t at : {2048, 14336})
        EXPECT_TRUE(human.out.contains(QByteArray::number(at))) << at;

    const cli_result json = run_cli({"repair", "0", "--yes", "--json"}, {image}, dir.file("data"));
    ASSERT_EQ(json.status, 0) << json.err.constData();
    const QJsonArray found = json.json().array();
    ASSERT_EQ(found.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(found[i].toObject().value("slot").toInt(-1), i) << i;
    EXPECT_FALSE(found[4].toObject().contains("slot"));
    EXPECT_EQ(found[4].toObject().value("left_out").toString(), "more than four");
}

TEST(cli_errors, bad_input_gives_one_line_and_a_non_zero_status)
{
    scratch_dir dir;
    const std::string image = dir.file("small.img");
    test_support::make_sparse_file(image, 1 << 20);
    struct row {
        QStringList arguments;
        int status;
    };
    const row rows[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"find-partitions"}, 2},
        {{"find-partitions", "0", "--bogus"}, 2},
        {{"find-partitions", "sda"}, 1},
        {{"find-partitions", "3"}, 1},
        {{"repair", "0", "--yes"}, 1}, // nothing found: sector 0 is left alone
    };
    for (const row& r : rows) {
        const cli_result result = run_cli(r.arguments, {image});
        EXPECT_EQ(result.status, r.status) << r.arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty());
        EXPECT_TRUE(result.out.isEmpty());
    }
    const cli_result unreadable = run_cli({"find-partitions", "0"}, {dir.path().string()});
    EXPECT_EQ(unreadable.status, 1);
}

// An image that cannot be opened is left out; the one after it keeps its number.
TEST(cli_disks, lists_each_disk_with_its_geometry_backing_and_description)
{
    scratch_dir dir;
    const std::string image = dir.file("d.img");
    const std::string small = dir.file("small.img");
    test_support::make_sparse_file(image, 1024ULL * 255 * 63 * 512);
    test_support::make_sparse_file(small, 1 << 20);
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
    for (const char* shown : {"\\\\.\\PhysicalDrive0 (d.img, 7.84G)", "\\\\.\\PhysicalDrive2 (small.img, "})
        EXPECT_NE(table.out.indexOf(shown), -1) << shown << "\n" << table.out.constData();
}
