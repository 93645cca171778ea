/*
 * Drives the main window as a user would, with button presses, title-bar clicks at fixed
 * coordinates and double clicks, over two image disks made once per suite. It checks which page
 * shows, which message boxes appear as recorded by box_recorder, and what the drive and volume
 * lists hold. Each test gets a fresh window. start_up runs the init worker and waits until the
 * volume page has a model, which most steps off the home page need. Running work is kept alive
 * either by pausing a deep scan or by searching a 1 TiB sparse image, so that leaving mid-run can
 * be tested.
 */
#include "shell_fixture.h"

#include "disk/drive_list.h"
#include "disk/volume_list.h"
#include "pages/drive_window.h"
#include "pages/home_window.h"
#include "pages/partition_window.h"
#include "pages/recovery_window.h"
#include "pages/volume_window.h"
#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/linux_backend.h"
#include "shell/app/main_window.h"
#include "shell/file_dialogs.h"
#include "shell/init_worker.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>

using namespace shell_test;
using page = main_window_c::page_index;

namespace {

// Disk 0: an MBR disk with one FAT32 volume. Disk 1: a large empty disk whose
// partition search runs long enough to be left while it runs (the one part
// of a split image, which tells no holes: the search reads all of it);
// without a table, it is one volume too, listed after the FAT32 one.
class main_window_pages : public testing::Test {
protected:
    // Runs once for all tests. If a tool is missing, nothing is made and every SetUp skips with
    // that tool's name.
    static void SetUpTestSuite()
    {
        missing_tool = test_support::missing_program({"mkfs.fat", "sfdisk"});
        if (!missing_tool.empty())
            return;
        folder = std::make_unique<test_support::scratch_dir>();
        // Both the working directory and XDG_CONFIG_HOME point at the scratch folder, so relative
        // paths and config lookups during the tests resolve inside it.
        std::filesystem::current_path(folder->path());
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder->path().string()));
        const std::string fat_disk = folder->file("fat.img");
        const std::string empty_disk = folder->file("large.001");
        test_support::make_sparse_file(fat_disk, 64ull << 20);
        // 1 << 40 bytes is 1 TiB. Being sparse, it takes no real space, yet a search that reads
        // all of it runs long enough to be interrupted.
        test_support::make_sparse_file(empty_disk, 1ull << 40);
        // sfdisk writes a DOS table with one partition from sector 2048 to the end, and mkfs.fat
        // formats FAT32 at that same offset, so the partition holds a real file system.
        const bool made = test_support::run("printf 'label: dos\\n2048,,c\\n' | sfdisk -q " + fat_disk) == 0
                          && test_support::run("mkfs.fat -F 32 --offset 2048 " + fat_disk + " >/dev/null") == 0;
        // If making the images fails, folder is reset, and SetUp then fails its assertion instead
        // of skipping.
        if (made)
            test_support::use_disks({fat_disk, empty_disk});
        else
            folder.reset();
    }
    static void TearDownTestSuite() { folder.reset(); }

    // Each test gets a new window, shown and exposed before anything is clicked.
    void SetUp() override
    {
        if (!missing_tool.empty())
            return test_support::skip_missing(missing_tool);
        ASSERT_TRUE(folder) << "the disks could not be made";
        // Cleared so that a previous test's start-up does not count for this one.
        init_done = false;
        window = std::make_unique<main_window_c>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Any file chooser a page opens is answered at once as cancelled, so no test blocks on a
        // dialog.
        set_file_dialog_answerer([](const file_dialog_request&) { return QString(); });
    }
    // The window goes first. The images are then registered again because one test replaces the
    // backend with a fake Linux one.
    void TearDown() override
    {
        set_file_dialog_answerer({});
        window.reset();
        if (folder)
            test_support::use_disks({folder->file("fat.img"), folder->file("large.001")});
    }

    // The worker lives on its own thread, so its finished signal is queued to the window. The
    // lists only reach the pages once the event loop runs, which is what wait_until lets happen.
    void start_up()
    {
        init_c worker;
        QObject::connect(&worker, &init_c::init_finished, window.get(), &main_window_c::on_init_finished);
        worker.start(QThread::InheritPriority);
        ASSERT_TRUE(worker.wait(20000));
        ASSERT_TRUE(wait_until([&] { return volumes()->lv_volumes->model() != nullptr; }));
    }

    // page() returns a plain widget; these casts rely on each index holding that page's type.
    home_window_c* home() const { return static_cast<home_window_c*>(window->page(page::home)); }
    volume_window_c* volumes() const { return static_cast<volume_window_c*>(window->page(page::volume)); }
    drive_window_c* drives() const { return static_cast<drive_window_c*>(window->page(page::drive)); }
    partition_window_c* partitions() const
    {
        return static_cast<partition_window_c*>(window->page(page::partition));
    }
    recovery_window_c* recovery() const { return static_cast<recovery_window_c*>(window->page(page::recovery)); }

    QWidget* shown() const { return window->shown_page(); }
    void press(QPushButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
    // Title buttons are 103 px apart starting at x = 10. The click lands 40 px into the button at
    // y = 60, so button 2 is clicked at x = 153.
    void press_title_button(int number) const
    {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(10 + 103 * (number - 1) + 40, 60));
    }
    void make_current(QListView* list, int row) const
    {
        list->setCurrentIndex(list->model()->index(row, 0));
    }
    // A deep scan of the FAT volume held by its pause, so that it runs until
    // it is left; one that ended before the pause took hold is started again.
    void hold_a_scan() const
    {
        recovery_window_c* page = recovery();
        // Row 1 is the FAT volume. Row 0 is the header row that the header test shows being
        // refused.
        const auto volume = volumes()->lv_volumes->model()->index(1, 0).data().value<volume_item_s>();
        for (int tries = 0; tries < 10; ++tries) {
            // Held means busy, paused and not stopped; once that is true, no further scan is
            // started.
            if (page->session().busy() && page->current_engine().paused() && page->current_engine().stop_code() == 0)
                return;
            ASSERT_TRUE(wait_until([&] { return !page->session().busy(); }));
            // The second argument asks for the deep scan, and 0 means it started.
            ASSERT_EQ(page->scan_volume(volume, true), 0);
            // A scan can finish before the pause takes hold. The next try sees that and starts
            // again, up to ten times.
            press(page->btn_pause);
        }
        FAIL() << "no scan held by its pause";
    }

    static std::unique_ptr<test_support::scratch_dir> folder;
    // Empty when both tools exist; otherwise it names the missing one for skip_missing.
    static inline std::string missing_tool;
    std::unique_ptr<main_window_c> window;
};

std::unique_ptr<test_support::scratch_dir> main_window_pages::folder;

TEST_F(main_window_pages, pages_share_one_cell_inside_the_skin)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("MainForm"));
    EXPECT_EQ(window->minimumSize(), QSize(800, 600));
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_EQ(window->gridLayout->spacing(), 0);
    // Every page shares cell (0, 0) spanning one row and one column, and only home is visible at
    // first.
    for (int index = page::home; index <= page::recovery; ++index) {
        int row = -1, column = -1, rows = 0, columns = 0;
        window->gridLayout->getItemPosition(window->gridLayout->indexOf(window->page(index)), &row, &column,
                                            &rows, &columns);
        EXPECT_EQ(std::tuple(row, column, rows, columns), std::tuple(0, 0, 1, 1)) << index;
        EXPECT_EQ(window->page(index)->isVisible(), index == page::home) << index;
    }
    // Home is inset inside the skin: 800 − 2·3 = 794 wide and 600 − 100 − 4 = 496 high.
    EXPECT_EQ(home()->geometry(), QRect(3, 100, 794, 496));
}

TEST_F(main_window_pages, home_cannot_be_left_before_start_up)
{
    // Every way off the home page before start-up must give exactly one startup_warning, owned by
    // the window and titled with the program's name, and must leave home shown.
    const std::function<void()> ways_out[] = {
        [&] { press(home()->btn_start); },  [&] { press(home()->btn_resume); },
        [&] { press_title_button(1); },     [&] { press_title_button(2); },
        [&] { press_title_button(3); },
    };
    for (const auto& way_out : ways_out) {
        box_recorder boxes;
        way_out();
        EXPECT_EQ(boxes.keys(), std::vector<std::string>{"startup_warning"});
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].owner, window.get());
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Zorvane"));
        EXPECT_EQ(shown(), home());
        EXPECT_TRUE(home()->isVisible());
    }
}

// The worker may be done before the loop runs: the lists still reach the
// pages, once, when it does.
TEST_F(main_window_pages, start_up_hands_both_lists_to_their_pages_once)
{
    init_c worker;
    int finished = 0;
    QObject::connect(&worker, &init_c::init_finished, window.get(), &main_window_c::on_init_finished);
    QObject::connect(&worker, &init_c::init_finished, window.get(), [&] { ++finished; });
    worker.start(QThread::InheritPriority);
    ASSERT_TRUE(worker.wait(20000));
    // The worker has finished but its queued signal is not delivered yet, so the volume page still
    // has no model.
    EXPECT_TRUE(init_done.load());
    EXPECT_EQ(volumes()->lv_volumes->model(), nullptr);
    ASSERT_TRUE(wait_until([&] { return finished == 1; }));
    // This extra wait gives a second delivery, if there were one, the chance to show up in
    // finished.
    QTest::qWait(50);
    EXPECT_EQ(finished, 1);
    ASSERT_NE(volumes()->lv_volumes->model(), nullptr);
    EXPECT_EQ(volumes()->lv_volumes->model()->rowCount(), volume_list().size());
    // The three rows are a header row, the FAT volume and the unpartitioned large disk. The drive
    // list likewise has a header and two disks.
    EXPECT_EQ(volume_list().size(), 3);
    EXPECT_EQ(drives()->lv_drives->model()->rowCount(), 3);
    // After start-up, row 1, the first disk, is current.
    EXPECT_EQ(drives()->lv_drives->currentIndex().row(), 1);
}

// One walk through the navigation table, each step as the user does it.
TEST_F(main_window_pages, navigation_follows_the_table)
{
    start_up();
    const struct {
        const char* step;
        std::function<void()> action;
        page target;
    } walk[] = {
        {"home start", [&] { press(home()->btn_start); }, page::volume},
        {"volume back", [&] { press(volumes()->btn_back); }, page::home},
        {"title partitions", [&] { press_title_button(2); }, page::drive},
        {"drive back", [&] { press(drives()->btn_back); }, page::home},
        {"title deleted files", [&] { press_title_button(1); }, page::volume},
        {"title partitions again", [&] { press_title_button(2); }, page::drive},
        {"drive scan", [&] { make_current(drives()->lv_drives, 1); press(drives()->btn_scan); }, page::partition},
        {"partition back", [&] { press(partitions()->btn_back); }, page::drive},
        {"drive back again", [&] { press(drives()->btn_back); }, page::home},
        {"home start again", [&] { press(home()->btn_start); }, page::volume},
        {"volume scan", [&] { make_current(volumes()->lv_volumes, 1); press(volumes()->btn_scan); }, page::recovery},
        {"recovery back, the scan over", [&] { press(recovery()->btn_back); }, page::volume},
        {"title raw scan", [&] { press_title_button(3); }, page::volume},
        {"home resume, nothing chosen", [&] { press(volumes()->btn_back); press(home()->btn_resume); }, page::home},
    };
    for (const auto& step : walk) {
        // The page's own question at the end of a scan is not the window's.
        ASSERT_TRUE(wait_until([this] { return !recovery()->session().busy(); }));
        box_recorder boxes;
        step.action();
        // No step may raise any box; the first key is printed if one appears.
        EXPECT_TRUE(boxes.keys().empty()) << step.step << ": " << (boxes.keys().empty() ? "" : boxes.keys()[0]);
        EXPECT_EQ(shown(), window->page(step.target)) << step.step;
        EXPECT_TRUE(shown()->isVisible()) << step.step;
        for (int index = page::home; index <= page::recovery; ++index) {
            if (index != step.target) {
                EXPECT_FALSE(window->page(index)->isVisible()) << step.step << ", page " << index;
            }
        }
    }
}

TEST_F(main_window_pages, header_rows_are_refused_with_an_ownerless_box)
{
    start_up();
    const struct {
        const char* step;
        int title_button;
        std::function<void()> scan;
        const char* box;
        page stays;
    } rows[] = {
        {"drive header", 2, [&] { make_current(drives()->lv_drives, 0); press(drives()->btn_scan); }, "main_warning1",
         page::drive},
        {"volume header", 1, [&] { make_current(volumes()->lv_volumes, 0); press(volumes()->btn_scan); },
         "main_warning2", page::volume},
        {"volume header by double click", 1,
         [&] {
             QListView* list = volumes()->lv_volumes;
             const QRect header = list->visualRect(list->model()->index(0, 0));
             double_click(list->viewport(), header.center());
         },
         "main_warning2", page::volume},
    };
    for (const auto& r : rows) {
        press_title_button(r.title_button);
        box_recorder boxes;
        r.scan();
        EXPECT_EQ(boxes.keys(), std::vector<std::string>{r.box}) << r.step;
        ASSERT_EQ(boxes.boxes.size(), 1u);
        // Unlike the start-up warning, these refusals have no owner, carry another title and offer
        // only Ok.
        EXPECT_EQ(boxes.boxes[0].owner, nullptr) << r.step;
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Quenridge")) << r.step;
        EXPECT_EQ(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << r.step;
        EXPECT_EQ(shown(), window->page(r.stays)) << r.step;
    }

    // No current row: the volume page tells the user itself, nothing more happens.
    press_title_button(1);
    // With no current index at all, the page's own no-selection warning is the only box raised.
    volumes()->lv_volumes->setCurrentIndex({});
    box_recorder boxes;
    press(volumes()->btn_scan);
    EXPECT_EQ(boxes.keys(), std::vector<std::string>{"scan_nosel_warning"});
    EXPECT_EQ(shown(), volumes());
}

TEST_F(main_window_pages, double_click_on_a_volume_scans_it)
{
    start_up();
    press(home()->btn_start);
    QListView* list = volumes()->lv_volumes;
    double_click(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(shown(), recovery());
    // A scan of the FAT volume outside raw mode runs the fat engine.
    EXPECT_EQ(recovery()->session().engine_name(), "fat");
    EXPECT_TRUE(wait_until([this] { return !recovery()->session().busy(); }));
}

TEST_F(main_window_pages, raw_scan_mode_follows_the_title_buttons_only)
{
    start_up();
    // Fixed heading texts let heading() be compared in any language.
    lang_text("volume_select_deep") = "deep scan";
    lang_text("volume_select_deleted") = "deleted files";
    const struct {
        std::function<void()> action;
        bool raw;
    } steps[] = {
        {[&] { press_title_button(3); }, true},
        {[&] { press(volumes()->btn_refresh); }, true},
        {[&] { press(volumes()->btn_back); press(home()->btn_start); }, true},
        {[&] { press_title_button(2); }, true},
        {[&] { press_title_button(1); }, false},
        {[&] { press(volumes()->btn_back); press(home()->btn_start); }, false},
    };
    // Only title buttons 1 and 3 change the mode. Refresh, back-then-start and button 2 all keep
    // the mode they found.
    for (const auto& step : steps) {
        step.action();
        EXPECT_EQ(window->raw_scan_mode, step.raw);
        // The volume page says which scan it runs.
        EXPECT_EQ(volumes()->heading(), step.raw ? "deep scan" : "deleted files");
    }
    // The next volume scan is a deep one after the raw-scan button.
    press_title_button(3);
    make_current(volumes()->lv_volumes, 1);
    press(volumes()->btn_scan);
    EXPECT_EQ(shown(), recovery());
    EXPECT_EQ(recovery()->session().engine_name(), "raw");
    EXPECT_TRUE(wait_until([this] { return !recovery()->session().busy(); }));
}

// While a file scan runs, leaving the recovery page asks; only No stays.
TEST_F(main_window_pages, leaving_a_running_scan_asks_first)
{
    start_up();
    const struct {
        std::function<void()> leave;
        int answer;
        page target;
    } rows[] = {
        {[&] { press(recovery()->btn_back); }, QMessageBox::No, page::recovery},
        {[&] { press(recovery()->btn_back); }, QMessageBox::Yes, page::volume},
        {[&] { press_title_button(1); }, QMessageBox::No, page::recovery},
        {[&] { press_title_button(2); }, QMessageBox::Yes, page::drive},
        {[&] { press_title_button(3); }, QMessageBox::Ok, page::volume},
    };
    for (const auto& r : rows) {
        // Every row begins from the same state: the recovery page shown with a held deep scan.
        window->show_page(page::recovery);
        hold_a_scan();
        // The recorder answers the back_warning with r.answer. Yes and Ok both leave, the latter
        // on the raw-scan title button.
        box_recorder boxes(r.answer);
        r.leave();
        EXPECT_EQ(boxes.keys(), std::vector<std::string>{"back_warning"});
        EXPECT_EQ(shown(), window->page(r.target)) << r.answer;
    }
}

TEST_F(main_window_pages, partition_search_stops_on_back_but_not_on_a_title_button)
{
    start_up();
    press_title_button(2);
    make_current(drives()->lv_drives, 2); // the large empty disk
    press(drives()->btn_scan);
    ASSERT_EQ(shown(), partitions());
    // The 1 TiB disk keeps the search running through the steps below.
    EXPECT_TRUE(partitions()->worker().isRunning());

    // The title button leaves the page while the search keeps running.
    press_title_button(2);
    EXPECT_EQ(shown(), drives());
    EXPECT_TRUE(partitions()->worker().isRunning());

    window->show_page(page::partition);
    // Back stops the worker, and the stop button goes back to its start text.
    press(partitions()->btn_back);
    EXPECT_EQ(shown(), drives());
    EXPECT_FALSE(partitions()->worker().isRunning());
    EXPECT_EQ(partitions()->btn_stop->text(), lang_text("btn_start"));
}

// Either Refresh lists the machine's disks afresh: a disk plugged in since,
// named to sort first, renumbers the others, and every volume keeps the
// number its disk has in the drive list.
TEST_F(main_window_pages, a_refresh_numbers_volumes_as_the_drive_list_numbers_their_disks)
{
    test_support::scratch_dir machine;
    // The backend reads sys, proc, dev and the udev run folder from this scratch tree, so it sees
    // only the disks that plug writes.
    const platform::linux_roots roots{machine.path() / "sys", machine.path() / "proc", machine.path() / "dev",
                                      machine.path() / "run" / "udev"};
    // A removable disk with one partition; nodes are plain files.
    const auto plug = [&](const std::string& disk, int minor) {
        const std::filesystem::path block = roots.sys / "block" / disk;
        // Disk size is 8192 sectors; its single partition starts at 2048 and is 4096 long.
        test_support::write_line(block / "size", "8192");
        test_support::write_line(block / "removable", "1");
        test_support::write_line(block / "dev", "8:" + std::to_string(minor));
        test_support::write_line(block / (disk + "1") / "partition", "1");
        test_support::write_line(block / (disk + "1") / "start", "2048");
        test_support::write_line(block / (disk + "1") / "size", "4096");
        // The partition's device number is the disk's minor plus one.
        test_support::write_line(block / (disk + "1") / "dev", "8:" + std::to_string(minor + 1));
        test_support::write_line(roots.dev / disk, "");
        test_support::write_line(roots.dev / (disk + "1"), "");
    };
    // sdc alone is present at start-up, so there is one disk before any refresh.
    plug("sdc", 32);
    // The nodes open, so udisks2 has nothing to do here.
    const platform::udisks_opener no_udisks = [](const std::string&, bool) {
        return platform::udisks_reply{-1, "no udisks2 in this test", false};
    };
    // For the rest of this test the fake backend replaces the image one, and TearDown restores the
    // images.
    platform::set_backend(std::make_unique<platform::linux_backend>(roots, no_udisks));
    start_up();

    const struct {
        const char* disk;
        int minor;
        // Each plugged disk is followed by a different refresh handler, so both the drive and the
        // volume refresh are covered.
        void (main_window_c::*refresh)();
    } plugged[] = {
        {"sdb", 16, &main_window_c::on_click_drive_refresh},
        {"sda", 0, &main_window_c::on_click_volume_refresh},
    };
    // Counts the plugged disks; each list holds one more row than this for its header.
    qsizetype disks = 1;
    for (const auto& p : plugged) {
        plug(p.disk, p.minor);
        (window.get()->*p.refresh)();
        ++disks;
        ASSERT_EQ(drive_list().size(), disks + 1) << p.disk;
        ASSERT_EQ(volume_list().size(), disks + 1) << p.disk;
        for (qsizetype row = 1; row < volume_list().size(); ++row) {
            const volume_item_s& v = volume_list()[row];
            // Dropping the last character of mount_path gives the disk of its single partition,
            // for example sdb1 becomes sdb.
            const std::string its_disk = v.mount_path.chopped(1).toStdString(); // sdb1: sdb
            ASSERT_GE(v.disk_number, 0);
            // disk_number counts disks from 0, while drive_list has its header at row 0, hence the
            // + 1. Once sda is plugged, sdb and sdc move down, and every volume must follow.
            EXPECT_EQ(platform::device::backing_path(drive_list()[v.disk_number + 1].path.toStdString()),
                      its_disk)
                << p.disk << ": " << v.mount_path.toStdString();
        }
        // Both pages show the refreshed lists, not the ones handed over at start-up.
        EXPECT_EQ(drives()->lv_drives->model()->rowCount(), disks + 1) << p.disk;
        EXPECT_EQ(volumes()->lv_volumes->model()->rowCount(), disks + 1) << p.disk;
    }
}

// Quitting with a search still running ends it before its page goes away.
TEST_F(main_window_pages, closing_ends_a_running_partition_search)
{
    start_up();
    press_title_button(2);
    make_current(drives()->lv_drives, 2);
    press(drives()->btn_scan);
    ASSERT_TRUE(partitions()->worker().isRunning());
    // Closing and destroying the window while the worker runs must neither crash nor hang, so
    // reaching SUCCEED is the check.
    window->close();
    window.reset();
    SUCCEED();
}

} // namespace
