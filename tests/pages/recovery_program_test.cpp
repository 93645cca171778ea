// The whole program driven through its widgets, as a user recovers files:
// home, start, a volume of the demo disk, scan, folders, previews, check
// marks, recovery; a deep scan saved and loaded again after a restart; and
// the page left while a scan runs.
#include "i18n/lang_fill.h"
#include "pages/home_window.h"
#include "pages/open_folder.h"
#include "pages/recovery_views.h"
#include "pages/recovery_window.h"
#include "pages/volume_window.h"
#include "recovery_disks.h"
#include "shell/file_dialogs.h"
#include "shell/init_worker.h"
#include "shell/app/main_window.h"
#include "shell/warning_box.h"
#include "test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

using page_index = main_window_c::page_index;

// Polls `done` every 5 ms through QTest::qWait, which keeps the event loop running so queued slots
// and timers fire meanwhile; it returns true at once when `done` already holds, and false after
// 120000 ms of waiting.
template <typename Predicate>
bool wait_until(Predicate done)
{
    for (int waited = 0; !done(); waited += 5) {
        // Only the sleeps are counted, so the time spent inside `done` and in event handling makes
        // the real limit somewhat longer than two minutes.
        if (waited >= 120000)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Each test runs the whole program in a scratch folder, with message boxes, file dialogs and
// folder opening replaced by hooks that record into `asked` and `opened` and answer from `answers`
// and `chosen`.
class recovery_program : public testing::Test {
protected:
    void SetUp() override
    {
        // When missing_recovery_tool names something, the test is skipped and SetUp stops before
        // any disk or window is made.
        if (const std::string tool = missing_recovery_tool(); !tool.empty())
            return test_support::skip_missing(tool);
        disks = made_recovery_disks();
        ASSERT_TRUE(disks) << "the disks could not be made";
        // Files the program writes by relative path land in the scratch folder.
        std::filesystem::current_path(scratch.path());
        // Settings kept under the XDG config location stay inside the scratch folder, so they
        // survive the restart in the deep-scan test but not beyond the test.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(scratch.path().string()));
        // Each of these messages reads as its own key, so `asked` can be compared with key names.
        for (const char* key : {"deep_scan_query", "recovery_check_warning", "recovery_same_volume_warning",
                                "back_warning", "quit_warning", "recovery_open_folder"})
            lang_text(key) = QString::fromLatin1(key);
        // The two placeholders stay, so recover_checked can check both the file count and the
        // destination.
        lang_text("recovery_written_files") = "recovery_written_files %1 %2";
        // A box is answered by its last line: the question, after what it tells.
        set_warning_answerer([this](QMessageBox& box) {
            // Every box is recorded in order, whatever it is answered.
            asked << box.text();
            // For example "recovery_written_files 1 /out\nrecovery_open_folder" is looked up as
            // "recovery_open_folder".
            const auto answer = answers.find(box.text().section(u'\n', -1));
            // A box with no entry in `answers` gets No.
            return answer == answers.end() ? int(QMessageBox::No) : answer->second;
        });
        // Saying Yes makes every finished recovery call the folder opener, and recover_checked
        // waits for that call.
        answers["recovery_open_folder"] = QMessageBox::Yes;
        // The map's operator[] inserts an empty path for a dialog kind that has not been set, so
        // such a dialog returns an empty path.
        set_file_dialog_answerer([this](const file_dialog_request& request) { return chosen[request.kind]; });
        set_folder_opener([this](const QString& path) { opened << path; });
        out = QString::fromStdString(scratch.file("out"));
        QDir().mkpath(out);
        chosen[file_dialog_request::existing_directory] = out;
        // Runs last, so every hook is in place before the window exists.
        start_program();
    }

    void TearDown() override
    {
        // `window` is null when SetUp stopped early. Otherwise any scan is aborted, and the scan
        // and the export are awaited, before the window is destroyed.
        if (window) {
            recovery()->abort_if_busy();
            wait_until([this] { return !recovery()->session().busy(); });
            wait_until([this] { return !recovery()->export_running(); });
        }
        window.reset();
        // Clears the hooks, because their lambdas capture this fixture.
        set_warning_answerer({});
        set_file_dialog_answerer({});
        set_folder_opener({});
    }

    // Used by SetUp and again after `window.reset()`, to restart the program within one test.
    void start_program()
    {
        init_done = false;
        window = std::make_unique<main_window_c>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        init_c worker;
        // The worker's finished signal reaches the window's slot only once events are processed,
        // so the program counts as ready when the volume list has a model, not when the worker
        // ends.
        QObject::connect(&worker, &init_c::init_finished, window.get(), &main_window_c::on_init_finished);
        worker.start();
        ASSERT_TRUE(worker.wait(20000));
        ASSERT_TRUE(wait_until([&] { return volumes()->lv_volumes->model() != nullptr; }));
    }

    // Pages are fetched by index and static_cast, so each page_index must name a page of that
    // type.
    home_window_c* home() const { return static_cast<home_window_c*>(window->page(page_index::home)); }
    volume_window_c* volumes() const
    {
        return static_cast<volume_window_c*>(window->page(page_index::volume));
    }
    recovery_window_c* recovery() const
    {
        return static_cast<recovery_window_c*>(window->page(page_index::recovery));
    }
    void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Picks the volume in the list with a click, then presses Scan.
    void scan_from_volume_page(const volume_item_s& volume)
    {
        ASSERT_EQ(window->shown_page(), volumes());
        QListView* list = volumes()->lv_volumes;
        // The last row whose mount path matches wins, and -1 stays when none matches.
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().value<volume_item_s>().mount_path == volume.mount_path)
                row = r;
        // Both "not found" (-1) and row 0 fail here.
        ASSERT_GT(row, 0);
        const QModelIndex index = list->model()->index(row, 0);
        // Scrolling first puts the row's visualRect inside the viewport, so the click lands on it.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        press(volumes()->btn_scan);
        // Scan must switch straight to the recovery page, with no question asked.
        ASSERT_EQ(window->shown_page(), recovery());
    }

    // Starts at the tree's first top-level item and descends one name at a time. With duplicate
    // names the last one wins. A missing name gives an invalid index, and an empty path gives that
    // first item.
    QModelIndex folder(const QStringList& path)
    {
        QAbstractItemModel* tree = recovery()->tv_dirtree->model();
        QModelIndex node = tree->index(0, 0);
        for (const QString& name : path) {
            QModelIndex next;
            for (int row = 0; row < tree->rowCount(node); ++row)
                if (tree->index(row, 0, node).data().toString() == name)
                    next = tree->index(row, 0, node);
            node = next;
            if (!node.isValid())
                break;
        }
        return node;
    }

    void click_folder(const QStringList& path)
    {
        const QModelIndex index = folder(path);
        ASSERT_TRUE(index.isValid()) << path.join('/').toStdString();
        QTreeView* tree = recovery()->tv_dirtree;
        // Every ancestor is expanded, or the item would have no visual rect to click.
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            tree->expand(up);
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }

    // Relies on row i of the view showing table_rows()[i]. In these tests column 0 ticks the row
    // and column 1 selects it for the preview. An unknown name records a failure and returns -1,
    // and the test goes on.
    int click_row(const QString& name, int column)
    {
        const auto& rows = recovery()->table_rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].name != name)
                continue;
            MyQTableView* table = recovery()->file_table();
            const QModelIndex index = table->model()->index(int(i), column);
            table->scrollTo(index);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
            return int(i);
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }

    // Recovers the ticked files; the message says how many went where. The
    // file's `path` is the one the results list it under.
    QByteArray recover_checked(const QString& path)
    {
        // The number of openings is noted first, so the wait below ends only on the opening this
        // recovery causes.
        const qsizetype shown = opened.size();
        press(recovery()->btn_recovery);
        EXPECT_TRUE(wait_until([&] { return opened.size() > shown; }));
        // Expects one file written to `out`, followed by the open-folder question. Removing the
        // entry leaves `asked` holding only the other questions.
        EXPECT_EQ(asked.last(), "recovery_written_files " + isolated("1") + ' ' + isolated(out) + "\nrecovery_open_folder");
        asked.removeLast();
        QFile file(out + '/' + path);
        // An empty array means the file was not written under `path`.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const recovery_disks* disks = nullptr;
    test_support::scratch_dir scratch;
    std::unique_ptr<main_window_c> window;
    // Texts of all boxes shown, in order, minus those recover_checked has removed.
    QStringList asked;
    QStringList opened;
    // Keyed by a box's last line.
    std::map<QString, int> answers;
    // Keyed by file_dialog_request kind.
    std::map<int, QString> chosen;
    QString out;
};

TEST_F(recovery_program, fat_then_ntfs_volume_of_the_demo_disk)
{
    press(home()->btn_start);
    scan_from_volume_page(disks->fat);
    ASSERT_TRUE(wait_until([this] { return !recovery()->session().busy(); }));

    click_folder({"Photos"});
    click_row("#con.gif", 1);
    // Selecting the picture's row shows a 64 by 64 image preview.
    EXPECT_EQ(recovery()->preview_shown().image.size(), QSize(64, 64));
    click_folder({"Documents"});
    click_row("#etter.txt", 1);
    EXPECT_EQ(recovery()->preview_shown().text, "Dear Anna,\nthe photos are in the Holiday folder.\n");
    click_row("#etter.txt", 0);
    EXPECT_EQ(recover_checked("Documents/#etter.txt"), "Dear Anna,\nthe photos are in the Holiday folder.\n");

    press(recovery()->btn_back); // no scan runs: no question
    EXPECT_EQ(window->shown_page(), volumes());
    scan_from_volume_page(disks->ntfs);
    ASSERT_TRUE(wait_until([this] { return !recovery()->session().busy(); }));
    click_folder({"test"});
    const int text = click_row("1.txt", 0);
    ASSERT_GE(text, 0);
    // A copy, taken before recovering, so the expected size and id do not depend on the table
    // after the recovery.
    const recovery_item_s row = recovery()->table_rows()[size_t(text)];
    const QByteArray recovered = recover_checked("test/1.txt");
    EXPECT_EQ(uint64_t(recovered.size()), row.size);
    // When icat is present, its extraction of the same id from the demo image is the reference.
    // Its offset is in 512-byte sectors, so a volume starting at byte 1048576 gives "-o 2048".
    if (test_support::can_check_with("icat")) {
        const std::string oracle = test_support::output_of(
            "icat -o " + std::to_string(disks->ntfs_start / 512) + " '" + disks->demo_image + "' " +
            std::to_string(row.id));
        EXPECT_EQ(recovered, QByteArray::fromStdString(oracle));
    }
    // Empty because recover_checked removed its own messages and nothing else asked.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(recovery_program, deep_scan_saved_then_loaded_after_a_restart)
{
    answers["deep_scan_query"] = QMessageBox::Yes;
    press(home()->btn_start);
    scan_from_volume_page(disks->clean);
    // Waits for both the deep-scan question and the end of the scan, since the question comes
    // before the scan is over.
    ASSERT_TRUE(wait_until([&] { return !asked.isEmpty() && !recovery()->session().busy(); }));
    EXPECT_EQ(asked, QStringList{"deep_scan_query"});
    const QString saved = QString::fromStdString(scratch.file("stick.sav"));
    chosen[file_dialog_request::save_file] = saved;
    // With a save path chosen, this press must write the session to `saved`.
    press(recovery()->btn_filter);
    ASSERT_TRUE(QFile::exists(saved));

    // Destroying the window and starting again models a restart, with the same scratch folder and
    // settings.
    window.reset();
    start_program();
    chosen[file_dialog_request::open_file] = saved;
    press(home()->btn_resume);
    ASSERT_EQ(window->shown_page(), recovery());
    // The stick's FAT still names the picture the deep scan found, a live
    // file: hidden until asked for, as before the restart.
    EXPECT_FALSE(folder({"Pictures"}).isValid());
    QCheckBox* hide_live = recovery()->chk_hide_live;
    // Clicking at x = 7 hits the check box's indicator rather than its label.
    QTest::mouseClick(hide_live, Qt::LeftButton, {}, QPoint(7, hide_live->height() / 2));
    click_folder({"Pictures"});
    click_row("picture.png", 0);
    EXPECT_EQ(recover_checked("Pictures/picture.png"), disks->picture);
}

TEST_F(recovery_program, leaving_the_page_while_a_scan_runs)
{
    press(home()->btn_start);
    // Set directly, as the title bar's button would.
    window->raw_scan_mode = true; // the title bar's raw-scan button sets it
    scan_from_volume_page(disks->ntfs);
    // Progress above 0 shows the scan is under way before Back is pressed.
    ASSERT_TRUE(wait_until([&] { return recovery()->current_engine().progress() > 0; }));
    press(recovery()->btn_back); // asks first; No stays
    EXPECT_EQ(asked, QStringList{"back_warning"});
    EXPECT_EQ(window->shown_page(), recovery());
    EXPECT_TRUE(recovery()->session().busy());
    answers["back_warning"] = QMessageBox::Yes;
    press(recovery()->btn_back);
    EXPECT_EQ(window->shown_page(), volumes());
    ASSERT_TRUE(wait_until([this] { return !recovery()->session().busy(); }));
    // Leaving the page clears the folder tree.
    EXPECT_EQ(recovery()->tv_dirtree->model()->rowCount(), 0);
    // Both back_warning boxes, and nothing else.
    EXPECT_EQ(asked.size(), 2); // no deep-scan question either

    window->raw_scan_mode = false;
    // The page must accept a new scan after the aborted one.
    scan_from_volume_page(disks->fat); // a new scan from a clean page
    ASSERT_TRUE(wait_until([this] { return !recovery()->session().busy(); }));
    EXPECT_TRUE(folder({"Documents"}).isValid());
}

} // namespace
