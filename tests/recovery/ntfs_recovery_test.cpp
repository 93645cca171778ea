/*
 * Exercises the NTFS engine from device naming through scanning to export. One test runs the
 * engine on a zero-filled image and expects no entries, plus an error line both on stderr and in
 * the log file under the data home. Another builds entry maps by hand with the folder or root
 * record missing and checks where adopt_orphans, link_entries and mark_entries place the survivors
 * in a result_tree. The last builds an NTFS volume inside an MBR disk with injected bad sectors
 * and drives a scan_session and export_item over it. Registered disks are cleared with an empty
 * list at the end of the tests that set them.
 */
#include "disk/volume_list.h"
#include "damaged_image.h"
#include "fat_image_builder.h"
#include "kept_entry.h"
#include "ntfs_builder.h"
#include "recovery/export_item.h"
#include "recovery/ntfs_recovery.h"
#include "recovery/result_tree.h"
#include "recovery/scan_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using test_support::scratch_dir;

TEST(ntfs_engine, names_the_volume_by_disk_letter_and_partition_number)
{
    volume_item_s volume;
    volume.disk_number = 1;
    volume.partition_number = 3;
    // Disk number 1 becomes the letter b and the partition number is appended unchanged.
    EXPECT_EQ(ntfs_recovery_c::device_name(volume), "/dev/hdb3");
    volume.disk_number = 0;
    volume.partition_number = 2;
    EXPECT_EQ(ntfs_recovery_c::device_name(volume), "/dev/hda2");
}

TEST(ntfs_engine, a_volume_the_library_cannot_open_is_logged_and_leaves_nothing)
{
    scratch_dir dir;
    const std::string image = dir.file("zero.img");
    // A 1 MiB sparse file reads as zeros, so it holds no boot sector for the library to accept.
    test_support::make_sparse_file(image, 1 << 20);
    test_support::use_disks({image});
    const test_support::data_home_at data_home(dir.file("data"));

    volume_item_s volume;
    volume.disk_number = 0;
    volume.partition_number = 1;
    ntfs_recovery_c engine;
    engine.set_volume(volume);
    testing::internal::CaptureStderr();
    engine.start();
    ASSERT_TRUE(engine.wait(60000));
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(engine.entries().by_key.isEmpty());
    // rfind with a start position of 0 matches only at the beginning, so this checks that stderr
    // starts with the message, whose return value is negative.
    EXPECT_EQ(err.rfind("ERROR: [ntfs_recovery:105] ntfs_scan_startup failed with return value (-", 0), 0u) << err;
    std::ifstream log(dir.file("data") + "/Zorvane/Fennick.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("  [ntfs_recovery:105] ntfs_scan_startup failed with return value (-"),
              std::string::npos)
        << text.str();
    // The log's last character must be a newline, so each message is written as a finished line.
    EXPECT_EQ(text.str().back(), '\n');
    test_support::use_disks({});
}

namespace {

recovered_entry entry(int64_t id, int64_t parent, bool directory, const char16_t* name)
{
    recovered_entry e = kept_entry(id, parent, directory, name);
    // Records numbered up to ntfs_last_system_record are marked hidden, as the scan marks the file
    // system's own records.
    e.hidden = id <= ntfs_last_system_record;
    return e;
}

} // namespace

// One unreadable or torn record must not hide what lies below it.
TEST(ntfs_engine, entries_whose_folder_record_is_gone_show_under_the_root)
{
    // Entry 40 is the folder docs under the root (5), entry 41 is a file inside docs, and entry 42
    // is a file directly under the root.
    constexpr bool dir = true, gone = false;
    struct row {
        const char* what;
        bool root_read;
        bool folder_read;
        std::vector<std::pair<QString, size_t>> tree; // path, rows
    };
    // A row count covers files only, so with docs present the root shows just top.txt; when record
    // 40 is missing, report.doc moves to the root and the root shows two rows.
    const row rows[] = {
        {"every record read", true, true, {{"/", 1}, {"/docs", 1}}},
        {"the folder's record torn", true, false, {{"/", 2}}},
        {"the root's record torn", false, true, {{"/", 1}, {"/docs", 1}}},
        {"both torn", false, false, {{"/", 2}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The root key is given with the map, so a root can be shown even when record 5 itself was
        // not read.
        recovered_entries entries{{}, ntfs_root_record};
        if (r.root_read)
            entries.by_key.insert(5, entry(5, 5, dir, u"."));
        if (r.folder_read)
            entries.by_key.insert(40, entry(40, 5, dir, u"docs"));
        entries.by_key.insert(41, entry(41, 40, gone, u"report.doc"));
        entries.by_key.insert(42, entry(42, 5, gone, u"top.txt"));
        // Orphans are adopted before linking, so report.doc already points at an existing parent
        // when link_entries builds the children lists.
        ntfs_recovery_c::adopt_orphans(entries);
        link_entries(entries);
        mark_entries(entries);
        const result_tree tree = result_tree::of_entries(entries);
        std::vector<std::pair<QString, size_t>> shown;
        for (size_t i = 0; i < tree.folders().size(); ++i)
            shown.emplace_back(tree.path(i), tree.rows(i).size());
        EXPECT_EQ(shown, r.tree);
    }
}

// The first sector of the volume lost, a bad sector under a deleted file and
// an MFT record on bad sectors: the backup boot sector still names the volume
// NTFS, so the NTFS engine scans it, skipping and counting the record's
// sectors, and the file is written with zeros where the disk fails.
TEST(ntfs_engine, a_damaged_volume_is_scanned_and_its_files_written_past_bad_sectors)
{
    ntfs_fixture::volume v({512, 4096, 1024, 256, 32});
    const uint64_t cluster = v.first_free_cluster();
    const std::vector<uint8_t> content = pattern(3 * 4096, 24);
    v.add_file(24, 5, u"photo.jpg", content, int64_t(cluster), true);
    v.add_file(26, 5, u"lost.txt", pattern(100, 26), -1, true);
    std::vector<uint8_t> volume = v.build();
    // Zeroing the first 512 bytes erases the primary boot sector, so detection has to rely on the
    // backup copy.
    std::fill(volume.begin(), volume.begin() + 512, 0);
    // The offset in disk sectors is 2048 + (16384 + 26624) / 512 = 2132, and the range covers both
    // 512-byte sectors of record 26's 1024 bytes.
    const uint64_t record_26 = 2048 + (4 * 4096 + 26 * 1024) / 512; // the MFT starts at cluster 4
    // A cluster is eight sectors, so this is the fourth sector of the file's second cluster; in
    // the file that is bytes (8 + 3) * 512 up to (8 + 4) * 512.
    const uint64_t bad = 2048 + (cluster + 1) * 8 + 3; // in the file's second cluster
    const test_support::damaged_image image(ntfs_fixture::mbr_disk(volume, volume.size()),
                                            {{record_26, record_26 + 2}, {bad, bad + 1}});
    enumerate_volumes();
    ASSERT_EQ(volume_list().size(), 2);
    EXPECT_EQ(volume_list()[1].file_system, QStringLiteral("NTFS"));

    scan_session session;
    ASSERT_TRUE(session.start(volume_list()[1], false));
    EXPECT_EQ(session.engine_name(), "ntfs");
    session.engine().wait();
    // Only the two sectors under record 26 are counted; the file's bad sector is not read during
    // the scan.
    EXPECT_EQ(session.finish().unreadable_sectors, 2);
    const std::vector<recovery_item_s> rows = session.tree().rows(0);
    // lost.txt is described only by record 26, which could not be read, so photo.jpg is the only
    // row in the root.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("photo.jpg"));

    scratch_dir dir;
    EXPECT_EQ(export_item(session.engine(), QDir(QString::fromStdString(dir.path().string())), rows[0]),
              recovered_damaged);
    std::vector<uint8_t> expected = content;
    // The content is the pattern with its twelfth 512-byte sector replaced by zeros, the sector
    // that fails on disk.
    std::fill(expected.begin() + (8 + 3) * 512, expected.begin() + (8 + 4) * 512, 0);
    EXPECT_EQ(test_support::read_file(dir.file("photo.jpg")), expected);
    test_support::use_disks({});
}
