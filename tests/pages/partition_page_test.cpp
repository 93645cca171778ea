// The partition road on disk images: search, stop and restart, repair.
#include "recording_owner.h"
#include "qt_printers.h"
#include "pages/partition_window.h"
#include "disk/disk_access.h"
#include "i18n/lang_fill.h"

#include <utility>
#include "shell/warning_box.h"
#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Each text the page shows is told apart from the others. Backups of sector 0
// go to a scratch folder.
class partition_page : public testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [key, text] : texts)
            saved_texts_.emplace_back(key, std::exchange(lang_text(key), QString::fromLatin1(text)));
        data_home_at_.emplace(data_home_.path().string());
        set_warning_answerer([this](QMessageBox& box) {
            boxes_ << box.text();
            // Enter presses the default button.
            if (press_enter_)
                return int(box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton);
            return int(answer_);
        });
    }
    void TearDown() override
    {
        set_warning_answerer({});
        for (const auto& [key, text] : saved_texts_)
            lang_text(key) = text;
        data_home_at_.reset();
    }

    static drive_item_s disk(int number)
    {
        enumerate_drives();
        const auto& drives = drive_list();
        return number + 1 < drives.size() ? drives[number + 1] : drive_item_s{};
    }

    // Polls rather than spying on `finished`: a spy made after the start
    // would be written by the worker while this thread still builds it.
    static void wait_for_end(partition_window_c& page)
    {
        const QDeadlineTimer deadline(60000);
        while (page.worker().isRunning()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
            ASSERT_FALSE(deadline.hasExpired());
        }
        QCoreApplication::processEvents();
    }

    // The image as the only disk, searched to its end.
    static void search(partition_window_c& page, const std::string& image)
    {
        test_support::use_disks({image});
        page.start_search(disk(0));
        wait_for_end(page);
    }

    static QList<partition_item_s> listed(partition_window_c& page)
    {
        QList<partition_item_s> rows;
        const auto* model = page.lv_volumes->model();
        for (int row = 1; row < model->rowCount(); ++row) // after the header row
            rows << model->index(row, 0).data().value<partition_item_s>();
        return rows;
    }

    // The backups the repairs of this test saved.
    QStringList backups() const
    {
        return QDir(QString::fromStdString(data_home_.file("Zorvane/mbr-backups"))).entryList(QDir::Files);
    }

    static constexpr std::pair<const char*, const char*> texts[] = {
        {"btn_start", "Go again"},
        {"btn_stop", "Halt"},
        {"partition_incomplete", "Write a table from an incomplete search?"},
        {"partition_query", "Write the %1?"},
        {"partition_query_dropped", "Write the %1, dropping:\n%2\n?"},
        {"partition_table_mbr", "MBR"},
        {"partition_table_gpt", "GPT"},
        {"partition_nothing_to_write", "Nothing to write."},
        {"partition_finished", "Written."},
        {"partition_failed", "Not written."},
        {"partition_backup", "Old sector 0 in %1"},
        {"partition_read_only_image", "A read-only image."},
        {"disk_unreadable", "Unreadable: %1"},
        {"partition_none_found", "None found."},
    };

    // The question before an MBR is written over a table that loses nothing.
    static QString write_mbr() { return "Write the " + isolated("MBR") + "?"; }

    // What the page says under its bar; empty when it says nothing.
    static QString note(const partition_window_c& page)
    {
        const auto* label = page.findChild<QLabel*>(QStringLiteral("lbl_note"));
        return label && !label->isHidden() ? label->text() : QString();
    }

    test_support::scratch_dir data_home_;
    QStringList boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::No;
    bool press_enter_ = false;

private:
    std::vector<std::pair<std::string, QString>> saved_texts_;
    std::optional<test_support::data_home_at> data_home_at_;
};

// A disk with a lost FAT32 and a lost NTFS partition and a zeroed sector 0.
std::string lost_partitions_disk(const test_support::scratch_dir& dir)
{
    const std::string image = dir.file("lost.img");
    const std::string script = std::string(ZORVANE_DEMO_TOOLS) + "/make_lost_partitions.sh";
    const std::string sample = std::string(ZORVANE_TEST_DATA) + "/ntfs-lastaccess.raw.gz";
    if (test_support::run("'" + script + "' '" + image + "' '" + sample + "' >/dev/null 2>&1") != 0)
        return {};
    return image;
}

} // namespace

TEST_F(partition_page, finds_the_lost_partitions_and_writes_them_after_yes)
{
    if (const std::string tool = test_support::missing_program({"mkfs.fat", "mcopy"}); !tool.empty())
        return test_support::skip_missing(tool);
    test_support::scratch_dir dir;
    const std::string image = lost_partitions_disk(dir);
    ASSERT_FALSE(image.empty());
    test_support::use_disks({image});

    recording_owner owner;
    partition_window_c page(&owner);
    page.resize(794, 496);
    page.show();

    page.start_search(disk(0));
    EXPECT_EQ(page.btn_stop->text(), "Halt");
    wait_for_end(page);

    EXPECT_EQ(page.btn_stop->text(), "Go again");
    const QList<partition_item_s> expected{{"FAT32", 12, 2048, 2048 + 131072 - 1},
                                           {"NTFS", 7, 135168, 135168 + 518144 - 1}};
    EXPECT_EQ(listed(page), expected);
    QMetaObject::invokeMethod(&page, "on_timer");
    EXPECT_EQ(page.progress_bar().text(), "100%");

    // "Start" runs the search again over the same disk.
    QTest::mouseClick(page.btn_stop, Qt::LeftButton);
    EXPECT_EQ(page.btn_stop->text(), "Halt");
    wait_for_end(page);
    EXPECT_EQ(listed(page), expected);

    const auto sector0 = test_support::read_bytes(image, 0, 512);
    answer_ = QMessageBox::No;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    EXPECT_EQ(boxes_, QStringList{write_mbr()});
    EXPECT_EQ(test_support::read_bytes(image, 0, 512), sector0) << "No writes nothing";
    press_enter_ = true;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    EXPECT_EQ(test_support::read_bytes(image, 0, 512), sector0) << "Enter answers No";
    press_enter_ = false;

    boxes_.clear();
    answer_ = QMessageBox::Yes;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    // The message says where the old sector 0 went.
    ASSERT_EQ(backups().size(), 1);
    const QString backup = page.worker().backup_path();
    EXPECT_TRUE(backup.endsWith(backups()[0])) << backup.toStdString();
    EXPECT_EQ(boxes_, (QStringList{write_mbr(), "Written.\n\nOld sector 0 in " + isolated(backup)}));
    if (test_support::can_check_with("sfdisk")) {
        std::string table = test_support::output_of("sfdisk -d '" + image + "' 2>/dev/null");
        std::erase(table, ' ');
        EXPECT_NE(table.find("start=2048,size=131072,type=c"), std::string::npos) << table;
        EXPECT_NE(table.find("start=135168,size=518144,type=7"), std::string::npos) << table;
    }
}

TEST_F(partition_page, stop_ends_the_search_at_once_and_restart_keeps_its_label)
{
    // Large and empty: the search is still running whenever it is looked at.
    // The one part of a split image tells no holes, so the search reads it all.
    test_support::scratch_dir dir;
    test_support::make_sparse_file(dir.file("big.001"), 64ull << 30);
    test_support::use_disks({dir.file("big.001")});

    recording_owner owner;
    partition_window_c page(&owner);
    page.start_search(disk(0));
    ASSERT_TRUE(page.worker().isRunning());
    answer_ = QMessageBox::Yes;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    EXPECT_TRUE(boxes_.isEmpty()) << "repair while searching does not even ask";

    QTest::mouseClick(page.btn_stop, Qt::LeftButton);
    EXPECT_FALSE(page.worker().isRunning());
    EXPECT_EQ(page.btn_stop->text(), "Go again");
    QCoreApplication::processEvents(); // the stopped run reports its end
    EXPECT_EQ(page.btn_stop->text(), "Go again");

    // Stop and start again before the stopped run's end is reported: that
    // late report must not relabel the new run's button.
    QTest::mouseClick(page.btn_stop, Qt::LeftButton);
    ASSERT_TRUE(page.worker().isRunning());
    QTest::mouseClick(page.btn_stop, Qt::LeftButton);
    QTest::mouseClick(page.btn_stop, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.worker().isRunning());
    EXPECT_EQ(page.btn_stop->text(), "Halt");

    // Scanning another disk while this one runs stops it first.
    page.start_search(disk(0));
    EXPECT_TRUE(page.worker().isRunning());
    EXPECT_EQ(page.btn_stop->text(), "Halt");

    page.stop_search();
    EXPECT_FALSE(page.worker().isRunning());
    EXPECT_EQ(page.btn_stop->text(), "Go again");
    page.stop_search(); // nothing runs: nothing changes
    EXPECT_EQ(page.btn_stop->text(), "Go again");
}

// A disk the search cannot read says why, in the command line's words, both
// under the bar and on Repair.
TEST_F(partition_page, disk_that_cannot_be_opened_says_why_and_cannot_be_repaired)
{
    test_support::scratch_dir dir;
    test_support::use_disks({dir.file("missing.img")});
    recording_owner owner;
    partition_window_c page(&owner);
    drive_item_s missing;
    missing.path = "\\\\.\\PhysicalDrive0";
    missing.size = 1 << 20;
    missing.geometry = std::make_shared<platform::disk_geometry>();
    page.start_search(missing);
    wait_for_end(page);
    EXPECT_EQ(page.btn_stop->text(), "Go again");
    const QString refusal = disk_read_refusal(missing.path);
    EXPECT_TRUE(refusal.startsWith("cannot open \\\\.\\PhysicalDrive0 for reading: ")) << refusal.toStdString();
    const QString why = lang_fill("disk_unreadable", refusal);
    EXPECT_EQ(note(page), why);

    answer_ = QMessageBox::Yes;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    EXPECT_EQ(boxes_, QStringList{why});
}

// Nothing found, or only a file system at sector 0, whose boot sector the
// table would overwrite: no partition gets a slot.
TEST_F(partition_page, repair_with_nothing_to_write_writes_nothing_and_says_so)
{
    std::vector<uint8_t> ntfs_at_0(512, 0);
    std::copy_n("\xEB\x52\x90NTFS    ", 11, ntfs_at_0.begin());
    ntfs_at_0[0x28] = 0xFF; // 256 sectors
    ntfs_at_0[510] = 0x55;
    ntfs_at_0[511] = 0xAA;
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"nothing found", std::vector<uint8_t>(512, 0)},
        {"only a file system at sector 0", ntfs_at_0},
    };
    for (const auto& [name, sector_0] : cases) {
        test_support::scratch_dir dir;
        const std::string image = dir.file("disk.img");
        test_support::make_sparse_file(image, 64 << 20);
        test_support::write_bytes(image, 0, sector_0);
        recording_owner owner;
        partition_window_c page(&owner);
        search(page, image);
        ASSERT_EQ(listed(page).size(), sector_0[510] ? 1 : 0) << name;
        EXPECT_EQ(note(page), sector_0[510] ? "" : "None found.") << name;

        boxes_.clear();
        answer_ = QMessageBox::Yes;
        QTest::mouseClick(page.btn_repair, Qt::LeftButton);
        EXPECT_EQ(boxes_, QStringList{"Nothing to write."}) << name;
        EXPECT_EQ(test_support::read_bytes(image, 0, 512), sector_0) << name;
        EXPECT_TRUE(backups().isEmpty()) << name;
    }
}

namespace {

// A 64 MiB disk with an NTFS volume of 256 sectors at 2048, under this sector 0.
std::string ntfs_disk(const test_support::scratch_dir& dir, const std::vector<uint8_t>& sector_0)
{
    const std::string image = dir.file("ntfs.img");
    test_support::make_sparse_file(image, 64 << 20);
    std::vector<uint8_t> boot(512, 0);
    std::copy_n("NTFS    ", 8, boot.begin() + 3);
    boot[0x28] = 0xFF; // 256 sectors
    boot[510] = 0x55;
    boot[511] = 0xAA;
    test_support::write_bytes(image, 0, sector_0);
    test_support::write_bytes(image, 2048 * 512, boot);
    return image;
}

} // namespace

// A container image is only read: the repair says so before it asks anything.
TEST_F(partition_page, a_container_image_is_never_repaired)
{
    if (!test_support::have_program("qemu-img"))
        return test_support::skip_missing("qemu-img");
    test_support::scratch_dir dir;
    const std::string image = dir.file("ntfs.qcow2");
    ASSERT_EQ(test_support::run("qemu-img convert -O qcow2 '" + ntfs_disk(dir, std::vector<uint8_t>(512, 0)) +
                                "' '" + image + "'"),
              0);
    const std::vector<uint8_t> before = test_support::read_file(image);
    recording_owner owner;
    partition_window_c page(&owner);
    search(page, image);
    ASSERT_EQ(listed(page).size(), 1);

    answer_ = QMessageBox::Yes;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    EXPECT_EQ(boxes_, QStringList{"A read-only image."});
    EXPECT_EQ(test_support::read_file(image), before);
    EXPECT_TRUE(backups().isEmpty());
}

// The current table's partition at 2048 is the one found; its Linux partition
// would be lost, and the question says so before anything is written. The
// protective slot beside them says the disk had a GPT: a GPT is written.
TEST_F(partition_page, names_the_partitions_the_current_table_would_lose_before_writing)
{
    test_support::scratch_dir dir;
    const std::vector<uint8_t> old =
        test_support::mbr_sector({{0x80, 0x07, 2048, 256}, {0x00, 0x83, 40000, 8000}, {0x00, 0xEE, 1, 2047}});
    const std::string image = ntfs_disk(dir, old);
    recording_owner owner;
    partition_window_c page(&owner);
    search(page, image);
    ASSERT_EQ(listed(page).size(), 1);

    // The list stands apart from the sentence around it.
    const QString question =
        "Write the " + isolated("GPT") + ", dropping:\n\u20682: 0x83, 40000 \u2013 47999, 3.91M\u2069\n?";
    answer_ = QMessageBox::No;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    EXPECT_EQ(boxes_, QStringList{question});
    EXPECT_EQ(test_support::read_bytes(image, 0, 512), old) << "No writes nothing";

    boxes_.clear();
    answer_ = QMessageBox::Yes;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[0], question);
    EXPECT_TRUE(boxes_[1].startsWith("Written.")) << boxes_[1].toStdString();
    const std::vector<uint8_t> header = test_support::read_bytes(image, 512, 8);
    EXPECT_EQ(std::string(header.begin(), header.end()), "EFI PART");
}

// With nowhere to save the old sector 0 nothing is written, and the page
// says that rather than "finished".
TEST_F(partition_page, a_repair_that_writes_nothing_says_so)
{
    test_support::scratch_dir dir;
    const std::string image = ntfs_disk(dir, std::vector<uint8_t>(512, 0));
    recording_owner owner;
    partition_window_c page(&owner);
    search(page, image);
    ASSERT_EQ(listed(page).size(), 1);

    const std::string blocked = dir.file("not-a-folder");
    test_support::make_sparse_file(blocked, 1);
    const test_support::data_home_at blocked_home(blocked);
    answer_ = QMessageBox::Yes;
    QTest::mouseClick(page.btn_repair, Qt::LeftButton);
    EXPECT_EQ(boxes_, (QStringList{write_mbr(), "Not written."}));
    EXPECT_EQ(test_support::read_bytes(image, 0, 512), std::vector<uint8_t>(512, 0));
}

// The drive says 128 MiB, the image holds 64: the search ends at the image's
// end with half the drive unread, and the page asks again before writing.
TEST_F(partition_page, asks_again_before_writing_after_a_search_that_missed_part_of_the_disk)
{
    for (const QMessageBox::StandardButton second_answer : {QMessageBox::No, QMessageBox::Yes}) {
        test_support::scratch_dir dir;
        const std::string image = ntfs_disk(dir, std::vector<uint8_t>(512, 0));
        test_support::use_disks({image});
        drive_item_s drive = disk(0);
        drive.size = 128 << 20;

        recording_owner owner;
        partition_window_c page(&owner);
        page.start_search(drive);
        wait_for_end(page);
        ASSERT_EQ(listed(page).size(), 1);
        ASSERT_FALSE(page.worker().complete());

        set_warning_answerer([this, second_answer](QMessageBox& box) {
            boxes_ << box.text();
            return int(box.text() == lang_text("partition_incomplete") ? second_answer : QMessageBox::Yes);
        });
        boxes_.clear();
        QTest::mouseClick(page.btn_repair, Qt::LeftButton);
        ASSERT_FALSE(boxes_.isEmpty());
        EXPECT_EQ(boxes_[0], lang_text("partition_incomplete"));
        const bool written = test_support::read_bytes(image, 510, 2) == std::vector<uint8_t>{0x55, 0xAA};
        EXPECT_EQ(written, second_answer == QMessageBox::Yes);
        EXPECT_EQ(boxes_.size(), second_answer == QMessageBox::Yes ? 3 : 1);
    }
}
