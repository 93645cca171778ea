// The recovery page driven through its widgets as a user would: scans of
// FAT, NTFS and unformatted volumes, folder clicks, previews, ticks on files
// and folders, recovery into a folder, the deep-scan question, saved
// results, pause, stop, restart, and leaving the page during a scan.
#include "disk/format_size.h"
#include "i18n/lang_fill.h"
#include "pages/open_folder.h"
#include "pages/recovery_models.h"
#include "pages/recovery_views.h"
#include "pages/recovery_window.h"
#include "recording_owner.h"
#include "recovery_disks.h"
#include "shell/file_dialogs.h"
#include "shell/warning_box.h"
#include "test_support.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Spins the event loop until `done`; false if that takes unreasonably long.
bool wait_for(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(120000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class recovery_page : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string tool = missing_recovery_tool(); !tool.empty())
            return test_support::skip_missing(tool);
        disks = made_recovery_disks();
        ASSERT_TRUE(disks) << "the disks could not be made";
        // Each text is its own key, so that the boxes and buttons tell which one they show.
        for (const char* key :
             {"deep_scan_query", "deep_scan_offer", "recovery_check_warning", "recovery_same_volume_warning",
              "recovery_select", "btn_start", "btn_pause", "btn_resume", "btn_stop", "raw_progress",
              "recovery_total_files", "recovery_open_folder", "recovery_discard_results",
              "recovery_found_nothing", "recovery_hide_live"})
            lang_text(key) = QString::fromLatin1(key);
        for (const char* key :
             {"recovery_failed_files", "recovery_load_unreadable", "recovery_load_not_result",
              "recovery_saved", "preview_file_kind", "recovery_volume_unreadable", "recovery_live_hidden"})
            lang_text(key) = QString::fromLatin1(key) + " %1";
        for (const char* key : {"recovery_written_files", "recovery_load_volume_absent"})
            lang_text(key) = QString::fromLatin1(key) + " %1 %2";
        // A box is answered by its last line: the question, after what it tells.
        set_warning_answerer([this](QMessageBox& box) {
            asked << box.text();
            default_no[box.text()] = box.defaultButton() == box.button(QMessageBox::No);
            const auto answer = answers.find(box.text().section(u'\n', -1));
            return answer == answers.end() ? int(QMessageBox::No) : answer->second;
        });
        answers["recovery_open_folder"] = QMessageBox::Yes;
        set_file_dialog_answerer([this](const file_dialog_request& request) {
            requests.push_back(request);
            return chosen[request.kind];
        });
        set_folder_opener([this](const QString& path) { opened << path; });
        out = QString::fromStdString(scratch.file("out"));
        QDir().mkpath(out);
        chosen[file_dialog_request::existing_directory] = out;
        make_page();
    }

    void TearDown() override
    {
        if (page) {
            page->abort_if_busy();
            wait_for([this] { return !page->session().busy(); });
            wait_for([this] { return !page->export_running(); });
        }
        page.reset();
        set_warning_answerer({});
        set_file_dialog_answerer({});
        set_folder_opener({});
    }

    void make_page()
    {
        page = std::make_unique<recovery_window_c>(&owner);
        page->resize(800, 600);
        page->show();
    }

    void scan(const volume_item_s& volume, bool deep = false)
    {
        ASSERT_EQ(page->scan_volume(volume, deep), 0);
        ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    }

    QAbstractItemModel& tree() { return *page->tv_dirtree->model(); }

    // The node reached from "/" by names that match these endings, ignoring case.
    QModelIndex folder(const QStringList& path)
    {
        QModelIndex node = tree().index(0, 0);
        for (const QString& name : path) {
            QModelIndex next;
            for (int row = 0; row < tree().rowCount(node); ++row) {
                const QModelIndex child = tree().index(row, 0, node);
                if (child.data().toString().endsWith(name, Qt::CaseInsensitive))
                    next = child;
            }
            if (!next.isValid())
                return next;
            node = next;
        }
        return node;
    }

    QStringList child_names(const QModelIndex& node)
    {
        QStringList names;
        for (int row = 0; row < tree().rowCount(node); ++row)
            names << tree().index(row, 0, node).data().toString();
        return names;
    }

    void click_folder(const QModelIndex& index)
    {
        ASSERT_TRUE(index.isValid());
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            page->tv_dirtree->expand(up);
        page->tv_dirtree->scrollTo(index);
        QTest::mouseClick(page->tv_dirtree->viewport(), Qt::LeftButton, {},
                          page->tv_dirtree->visualRect(index).center());
    }

    int row_named(const QString& ending)
    {
        const auto& rows = page->table_rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name.endsWith(ending, Qt::CaseInsensitive))
                return int(i);
        return -1;
    }

    void click_cell(int row, int column)
    {
        ASSERT_GE(row, 0);
        MyQTableView* table = page->file_table();
        const QModelIndex index = table->model()->index(row, column);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // A click on the box that hides live files, where it draws its tick.
    void click_hide_box()
    {
        QCheckBox* box = page->chk_hide_live;
        ASSERT_TRUE(box->isVisibleTo(page.get()));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
    }

    Qt::CheckState tick_of(const QModelIndex& folder_index)
    {
        return folder_index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    }

    // A click on the folder's tick box, where the style draws it.
    void click_folder_tick(const QModelIndex& index)
    {
        ASSERT_TRUE(index.isValid());
        QTreeView* view = page->tv_dirtree;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            view->expand(up);
        view->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                          QStyleOptionViewItem::HasDecoration;
        option.checkState = tick_of(index);
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }

    QByteArray recovered(const QString& path) const { return file_bytes(out + '/' + path); }

    // Recovers the checked rows into `out` and waits for the message that
    // tells how many were written, then for the folder it opens.
    void recover_checked()
    {
        const qsizetype told = asked.size();
        const qsizetype shown = opened.size();
        click(page->btn_recovery);
        ASSERT_TRUE(wait_for([&] { return asked.size() > told && asked.last().startsWith("recovery_written_files"); }));
        ASSERT_EQ(opened.size(), shown + 1);
        EXPECT_EQ(opened.last(), out);
    }

    QString summary(int written, const QString& failed = {}) const
    {
        return "recovery_written_files " + isolated(QString::number(written)) + ' ' + isolated(out) + '\n' + failed +
               (failed.isEmpty() ? "" : "\n") + "recovery_open_folder";
    }

    const recovery_disks* disks = nullptr;
    test_support::scratch_dir scratch;
    recording_owner owner;
    std::unique_ptr<recovery_window_c> page;
    QStringList asked;
    std::map<QString, bool> default_no; // by the text of each box
    QStringList opened;
    std::map<QString, int> answers;
    std::map<int, QString> chosen;
    std::vector<file_dialog_request> requests;
    QString out;
};

TEST_F(recovery_page, fat_volume_from_scan_to_recovered_bytes)
{
    ASSERT_EQ(page->scan_volume(disks->fat, false), 0);
    EXPECT_TRUE(page->session().busy());
    EXPECT_EQ(page->scan_volume(disks->fat, false), -1); // one scan at a time
    EXPECT_TRUE(page->btn_stop->isVisibleTo(page.get()));
    EXPECT_FALSE(page->btn_filter->isVisibleTo(page.get()));
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    EXPECT_EQ(page->btn_pause->text(), "btn_start");
    EXPECT_FALSE(page->btn_stop->isVisibleTo(page.get()));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(page->session().engine_name(), "fat");
    // The deleted files, those of the deleted folder tree among them; no folder.
    EXPECT_EQ(page->found_text(), "recovery_total_files 5");
    EXPECT_FALSE(page->chk_hide_live->isVisibleTo(page.get())); // a deep scan's alone

    // Folders that lead to deleted files, the deleted ones included. A deleted
    // folder's long name comes back whole; a short name loses its first
    // character to the '#' (letter.txt is #etter.txt).
    const QModelIndex slash = tree().index(0, 0);
    EXPECT_EQ(slash.data().toString(), "/");
    EXPECT_TRUE(page->tv_dirtree->isExpanded(slash));
    const QStringList top = child_names(slash);
    EXPECT_TRUE(top.contains("Documents") && top.contains("Photos")) << top.join(',').toStdString();
    EXPECT_TRUE(folder({"Documents", "Reports", "2025"}).isValid());
    EXPECT_TRUE(folder({"Photos", "Holiday", "Beach"}).isValid());

    // A picture and a text preview, each replacing the copy before it.
    click_folder(folder({"Photos"}));
    const int icon = row_named("#con.gif");
    ASSERT_GE(icon, 0);
    click_cell(icon, 1);
    ASSERT_TRUE(page->has_preview());
    EXPECT_EQ(page->preview_shown().image.size(), QSize(64, 64));
    const QString icon_copy = page->preview_file();
    EXPECT_TRUE(QFile::exists(icon_copy));
    EXPECT_TRUE(icon_copy.startsWith(QDir::tempPath()));

    click_folder(folder({"Documents"}));
    EXPECT_FALSE(page->has_preview());
    const int letter = row_named("#etter.txt");
    ASSERT_GE(letter, 0);
    EXPECT_FALSE(page->table_rows()[size_t(letter)].checked);
    click_cell(letter, 0); // the check column also previews
    ASSERT_TRUE(page->has_preview());
    const QByteArray letter_text = "Dear Anna,\nthe photos are in the Holiday folder.\n";
    EXPECT_EQ(page->preview_shown().text, QString::fromLatin1(letter_text));
    EXPECT_FALSE(QFile::exists(icon_copy));
    EXPECT_TRUE(page->table_rows()[size_t(letter)].checked);
    EXPECT_FALSE(page->grab().isNull());

    recover_checked();
    EXPECT_EQ(asked.last(), summary(1)); // how many, where, and the offer to open it
    // In its folder of the results, as the command line writes it.
    const QString name = page->table_rows()[size_t(letter)].name;
    EXPECT_EQ(recovered("Documents/" + name), letter_text);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Documents"});

    const QString letter_copy = page->preview_file();
    EXPECT_TRUE(QFile::exists(letter_copy));
    page.reset();
    EXPECT_FALSE(QFile::exists(letter_copy)); // preview copies go with the page
}

TEST_F(recovery_page, preview_limit_keys_and_check_all)
{
    scan(disks->sized);
    click_folder(folder({"Big"}));
    const int exact = row_named("#xact.bin"), over = row_named("#ver.bin");
    ASSERT_GE(exact, 0);
    ASSERT_GE(over, 0);
    EXPECT_EQ(page->table_rows()[size_t(exact)].size, 5242880u);
    click_cell(exact, 1);
    EXPECT_TRUE(page->has_preview());
    click_cell(over, 1);
    EXPECT_FALSE(page->has_preview());

    // Keys move the highlight, and the preview with it; Space ticks.
    MyQTableView* table = page->file_table();
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_FALSE(page->table_rows()[0].checked || page->table_rows()[1].checked);
    EXPECT_EQ(page->has_preview(), page->table_rows()[1].size <= 5242880);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_FALSE(page->table_rows()[0].checked);
    EXPECT_TRUE(page->table_rows()[1].checked);

    // The header box checks every row; a folder click clears all marks.
    QHeaderView* header = page->table_header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(page->table_rows()[0].checked && page->table_rows()[1].checked);
    recover_checked();
    const QString big = out + "/Big";
    EXPECT_EQ(QDir(big).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QFileInfo(big + '/' + page->table_rows()[size_t(over)].name).size(), 5242881);
    // Again, onto a disk that takes one of them only: nothing is replaced, and
    // the user is told how many could not be written.
    {
        const test_support::file_size_limit full_disk(5242880);
        recover_checked();
    }
    EXPECT_EQ(asked, (QStringList{summary(2), summary(1, "recovery_failed_files " + isolated("1"))}));
    EXPECT_EQ(QDir(big).entryList(QDir::Files).size(), 3);
    // Onto a disk that takes neither: told so, with no folder to open.
    {
        const test_support::file_size_limit full_disk(4096);
        click(page->btn_recovery);
        ASSERT_TRUE(wait_for([&] { return asked.size() == 3; }));
    }
    EXPECT_EQ(asked.last(), "recovery_written_files " + isolated("0") + ' ' + isolated(out) +
                                "\nrecovery_failed_files " + isolated("2"));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(QDir(big).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QFileInfo(big + '/' + page->table_rows()[size_t(over)].name).size(), 5242881);
    // The ticks stay with the files when the folder is shown again.
    click_folder(folder({"Big"}));
    EXPECT_TRUE(page->table_rows()[0].checked && page->table_rows()[1].checked);
    EXPECT_TRUE(page->table_header()->is_all_checked());

    // The name column's header sorts: ascending, then descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_LT(page->table_rows()[0].name, page->table_rows()[1].name);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_GT(page->table_rows()[0].name, page->table_rows()[1].name);
}

TEST_F(recovery_page, ntfs_volume_deleted_file_recovered)
{
    scan(disks->ntfs);
    EXPECT_EQ(page->session().engine_name(), "ntfs");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(page->found_text(), "recovery_total_files 2"); // test/1.txt and desktop.ini
    const QModelIndex test_folder = folder({"test"});
    ASSERT_TRUE(test_folder.isValid()) << child_names(tree().index(0, 0)).join(',').toStdString();
    // Records 0 to 11 never appear, though the root lists itself.
    EXPECT_FALSE(child_names(tree().index(0, 0)).contains("."));
    click_folder(test_folder);
    const int text = row_named("1.txt");
    ASSERT_GE(text, 0);
    click_cell(text, 0);
    EXPECT_TRUE(page->has_preview());
    recover_checked();
    const recovery_item_s& row = page->table_rows()[size_t(text)];
    const QByteArray recovered = file_bytes(out + "/test/" + row.name);
    EXPECT_EQ(uint64_t(recovered.size()), row.size);
    EXPECT_EQ(page->preview_shown().text, QString::fromLatin1(recovered.left(8192)).section(QChar(0), 0, 0));
    if (test_support::can_check_with("icat")) {
        const std::string oracle = test_support::output_of(
            "icat -o " + std::to_string(disks->ntfs_start / 512) + " '" + disks->demo_image + "' " +
            std::to_string(row.id));
        EXPECT_EQ(recovered, QByteArray::fromStdString(oracle));
    }
}

TEST_F(recovery_page, warnings_before_recovery)
{
    volume_item_s fat = disks->fat;
    fat.mount_path = QString::fromStdString(scratch.path().string()); // out lies under it
    scan(fat);
    click(page->btn_recovery); // nothing ticked in any folder
    EXPECT_EQ(asked, QStringList{"recovery_check_warning"});
    EXPECT_TRUE(requests.empty());

    click_folder(folder({"Documents"}));
    click(page->btn_recovery);
    EXPECT_EQ(asked, (QStringList{"recovery_check_warning", "recovery_check_warning"}));
    EXPECT_TRUE(requests.empty());
    asked.removeFirst();

    click_cell(row_named("#etter.txt"), 0);
    chosen[file_dialog_request::existing_directory] = QString(); // Cancel
    click(page->btn_recovery);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "recovery_select");
    EXPECT_EQ(asked.size(), 1);

    chosen[file_dialog_request::existing_directory] = out;
    click(page->btn_recovery); // on the scanned volume: No
    EXPECT_EQ(asked.last(), "recovery_same_volume_warning");
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_FALSE(page->export_running());

    answers["recovery_same_volume_warning"] = QMessageBox::Yes;
    recover_checked();
    EXPECT_EQ(QDir(out + "/Documents").entryList(QDir::Files).size(), 1);

    click(page->btn_back);
    EXPECT_EQ(owner.calls, QStringList{"recovery_back"});
}

TEST_F(recovery_page, nothing_found_deep_scan_saved_and_loaded)
{
    // An unknown file system starts nothing unless the deep scan offered is taken.
    EXPECT_EQ(page->scan_volume(disks->unformatted, false), -1);
    EXPECT_FALSE(page->session().busy());
    EXPECT_EQ(asked, QStringList{"deep_scan_offer"});
    asked.clear();

    answers["deep_scan_query"] = QMessageBox::Yes;
    ASSERT_EQ(page->scan_volume(disks->clean, false), 0);
    ASSERT_TRUE(wait_for([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{"deep_scan_query"});
    // The deep scan of the same volume starts (a small one may end at once).
    EXPECT_EQ(page->session().engine_name(), "raw");
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(page->btn_filter->isVisibleTo(page.get()));
    // The carved picture is the volume's live one: hidden until asked for,
    // then listed where the volume's directory puts it.
    EXPECT_FALSE(folder({"Pictures"}).isValid());
    click_hide_box();
    ASSERT_TRUE(folder({"Pictures"}).isValid()) << child_names(tree().index(0, 0)).join(',').toStdString();
    click_folder(tree().index(0, 0));
    EXPECT_TRUE(page->table_rows().empty());

    // A name without an extension gets ".sav", so the Resume filter shows it.
    const QString saved = QString::fromStdString(scratch.file("found.sav"));
    chosen[file_dialog_request::save_file] = QString::fromStdString(scratch.file("found"));
    click(page->btn_filter);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter, "Zorvane Scan files (*.sav);;All files (*.*)");
    EXPECT_EQ(requests[0].selected_filter, "Zorvane Scan files (*.sav)");
    EXPECT_EQ(asked.last(), "recovery_saved " + isolated(saved)); // where it went
    EXPECT_GT(QFileInfo(saved).size(), 256 + 32);

    // The program again, the result loaded instead of scanned.
    page.reset();
    make_page();
    chosen[file_dialog_request::open_file] = saved;
    ASSERT_EQ(page->load_results(), 0);
    EXPECT_EQ(page->progress().value(), 1.0); // beside all it scanned
    EXPECT_FALSE(page->btn_pause->isVisibleTo(page.get()));
    EXPECT_FALSE(page->btn_stop->isVisibleTo(page.get()));
    EXPECT_FALSE(page->btn_filter->isVisibleTo(page.get()));
    EXPECT_FALSE(folder({"Pictures"}).isValid()); // still known as live
    click_hide_box();
    click_folder(folder({"Pictures"})); // the saved names came back
    const int picture = row_named("picture.png");
    ASSERT_GE(picture, 0);
    click_cell(picture, 0);
    EXPECT_EQ(page->preview_shown().image.size(), QSize(96, 64));
    recover_checked();
    EXPECT_EQ(recovered("Pictures/picture.png"), disks->picture);
}

// A deep scan of a volume in use: its live files are hidden until asked
// for, from the tree, the table, the count and the recovery alike; the
// ticks stay on the files shown either way.
TEST_F(recovery_page, live_files_hidden_until_asked_for)
{
    scan(disks->fat, true);
    QCheckBox* box = page->chk_hide_live;
    ASSERT_TRUE(box->isVisibleTo(page.get()));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), "recovery_hide_live");
    EXPECT_EQ(page->file_table()->geometry().top(), box->geometry().bottom() + 1); // the table gives it room
    const QString found = "recovery_total_files " + QString::number(page->current_engine().files_found());
    EXPECT_EQ(page->found_text(), found + " recovery_live_hidden 1"); // the bitmap in /Documents/Reports
    EXPECT_FALSE(folder({"Documents"}).isValid()) << child_names(tree().index(0, 0)).join(',').toStdString();
    ASSERT_TRUE(folder({"Photos"}).isValid());
    click_folder_tick(tree().index(0, 0));
    recover_checked();
    EXPECT_FALSE(QDir(out + "/Documents").exists());
    EXPECT_TRUE(QDir(out + "/Photos").exists());

    click_hide_box();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(page->found_text(), found);
    EXPECT_TRUE(page->table_rows().empty()); // until a folder is chosen again
    EXPECT_EQ(tick_of(tree().index(0, 0)), Qt::PartiallyChecked);
    click_folder(folder({"Documents", "Reports"}));
    const int chart = row_named("chart.bmp");
    ASSERT_GE(chart, 0);
    EXPECT_FALSE(page->table_rows()[size_t(chart)].checked);

    click_hide_box();
    EXPECT_EQ(page->found_text(), found + " recovery_live_hidden 1");
    EXPECT_FALSE(folder({"Documents"}).isValid());
    EXPECT_EQ(tick_of(tree().index(0, 0)), Qt::Checked);
}

// A volume without a file system: the deep scan is offered, and its status
// tells the bytes scanned of the partition and the files found so far.
TEST_F(recovery_page, volume_without_file_system_deep_scanned_on_offer)
{
    ASSERT_EQ(disks->unformatted.total_bytes, 0u);
    answers["deep_scan_offer"] = QMessageBox::Yes;
    ASSERT_EQ(page->scan_volume(disks->unformatted, false), 0);
    EXPECT_EQ(asked, QStringList{"deep_scan_offer"});
    EXPECT_EQ(page->session().engine_name(), "raw");
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    EXPECT_EQ(page->status_text(), "raw_progress \u20688.00M\u2069"); // the partition's 16384 sectors
    EXPECT_EQ(page->found_text(), "recovery_total_files 5"); // png, jpg, gif, bmp, zip
    EXPECT_EQ(asked.size(), 1);

    // An archive is named by its kind, never shown as text.
    click_folder(folder({"zip"}));
    click_cell(0, 1);
    ASSERT_TRUE(page->has_preview());
    EXPECT_EQ(page->preview_shown().text, QString());
    EXPECT_EQ(page->preview_shown().kind, "preview_file_kind " + isolated("ZIP"));
}

// Mid-scan, paused each time it has found more: both lines say how far it
// came on a volume without a file system.
TEST_F(recovery_page, deep_scan_counts_as_it_goes)
{
    ASSERT_EQ(disks->spread.total_bytes, 0u);
    ASSERT_EQ(page->scan_volume(disks->spread, true), 0);
    const recovery_base_c& engine = page->current_engine();
    int64_t seen = 0;
    for (int pause = 0; pause < 2; ++pause) {
        ASSERT_TRUE(wait_for([&] { return engine.files_found() > seen || !page->session().busy(); }));
        ASSERT_TRUE(page->session().busy()) << "the scan ended before it was seen counting";
        click(page->btn_pause);
        EXPECT_GT(engine.progress(), 0.0);
        EXPECT_LT(engine.progress(), 1.0);
        EXPECT_NE(page->status_text(), "raw_progress \u20680B\u2069");
        seen = engine.files_found();
        EXPECT_EQ(page->found_text(), "recovery_total_files " + QString::number(seen));
        click(page->btn_pause);
    }
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    EXPECT_EQ(engine.files_found(), 32); // one picture every 64 MiB of 2 GiB
    EXPECT_EQ(page->status_text(), "raw_progress \u20682.00G\u2069");
}

TEST_F(recovery_page, deep_scan_declined_and_results_that_do_not_load)
{
    scan(disks->clean);
    EXPECT_EQ(asked, QStringList{"deep_scan_query"});
    EXPECT_EQ(page->found_text(), QString()); // its live folder is no finding
    EXPECT_FALSE(page->session().busy());
    EXPECT_EQ(tree().rowCount(), 0);
    EXPECT_EQ(page->session().engine_name(), "fat");

    const QString file = QString::fromStdString(scratch.file("foreign.sav"));
    chosen[file_dialog_request::open_file] = file;
    QByteArray result(256 + 32, '\0');
    const QByteArray foreign = "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}";
    result.replace(0, foreign.size(), foreign);
    result[256 + 24] = 'p';
    write_file(file, result);
    EXPECT_EQ(page->load_results(), -1); // no such volume here
    EXPECT_EQ(asked.last(), "recovery_load_volume_absent " + isolated(file) + ' ' + isolated(QString::fromLatin1(foreign)));
    const QString short_file = QString::fromStdString(scratch.file("short.sav"));
    write_file(short_file, QByteArray(287, '\0'));
    chosen[file_dialog_request::open_file] = short_file;
    EXPECT_EQ(page->load_results(), -1);
    EXPECT_EQ(asked.last(), "recovery_load_not_result " + isolated(short_file));
    const QString gone = QString::fromStdString(scratch.file("gone.sav"));
    chosen[file_dialog_request::open_file] = gone;
    EXPECT_EQ(page->load_results(), -1);
    EXPECT_EQ(asked.last(), "recovery_load_unreadable " + isolated(gone));
    chosen[file_dialog_request::open_file] = QString();
    EXPECT_EQ(page->load_results(), -1); // cancelled: nothing to say
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(tree().rowCount(), 0);
}

TEST_F(recovery_page, pause_stop_and_start_again)
{
    ASSERT_EQ(page->scan_volume(disks->ntfs, true), 0);
    // Past the engine's own reset at the start of its run.
    ASSERT_TRUE(wait_for([&] { return page->current_engine().progress() > 0; }));
    ASSERT_TRUE(page->session().busy());
    click(page->btn_pause);
    EXPECT_EQ(page->btn_pause->text(), "btn_resume");
    EXPECT_NE(page->current_engine().paused(), 0);
    click(page->btn_pause);
    EXPECT_EQ(page->btn_pause->text(), "btn_pause");
    EXPECT_EQ(page->current_engine().paused(), 0);
    click(page->btn_pause);
    click(page->btn_stop); // ends even while paused
    EXPECT_FALSE(page->btn_stop->isVisibleTo(page.get()));
    const double reached = page->current_engine().progress();
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    // Shown as far as it came, not as done.
    EXPECT_GE(page->current_engine().progress(), reached);
    EXPECT_LT(page->current_engine().progress(), 1.0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(page->btn_pause->text(), "btn_start");
    EXPECT_TRUE(page->btn_filter->isVisibleTo(page.get()));

    answers["recovery_discard_results"] = QMessageBox::Yes; // asked when it found something
    click(page->btn_pause); // Start: the same volume again, from nothing
    asked.removeAll("recovery_discard_results");
    EXPECT_TRUE(page->session().busy());
    EXPECT_EQ(tree().rowCount(), 0);
    EXPECT_TRUE(page->table_rows().empty());
    EXPECT_TRUE(page->btn_stop->isVisibleTo(page.get()));
    EXPECT_FALSE(page->btn_filter->isVisibleTo(page.get()));
    EXPECT_EQ(page->btn_pause->text(), "btn_pause");
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    EXPECT_EQ(page->current_engine().stop_code(), 0);
    EXPECT_EQ(page->current_engine().progress(), 1.0);
    EXPECT_TRUE(asked.isEmpty()); // a deep scan never asks for another
}

TEST_F(recovery_page, leaving_during_a_scan_shows_nothing)
{
    ASSERT_EQ(page->scan_volume(disks->fat, false), 0);
    page->abort_if_busy();
    page->reset_page();
    page->hide();
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    EXPECT_EQ(tree().rowCount(), 0);
    EXPECT_TRUE(page->table_rows().empty());
    EXPECT_EQ(page->current_engine().files_found(), 0);
    EXPECT_TRUE(asked.isEmpty());

    // The page comes back for the next scan as if new.
    page->show();
    scan(disks->fat);
    EXPECT_TRUE(folder({"Documents"}).isValid());
}

TEST_F(recovery_page, load_right_after_leaving_a_scan)
{
    // A deep scan left a moment ago still ends while the load replaces it.
    const QString saved = QString::fromStdString(scratch.file("unformatted.sav"));
    scan(disks->unformatted, true);
    chosen[file_dialog_request::save_file] = saved;
    click(page->btn_filter);
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(asked, QStringList{"recovery_saved " + isolated(saved)});
    asked.clear();

    ASSERT_EQ(page->scan_volume(disks->unformatted, true), 0);
    page->abort_if_busy();
    page->reset_page();
    chosen[file_dialog_request::open_file] = saved;
    ASSERT_EQ(page->load_results(), 0);
    EXPECT_FALSE(page->session().busy());
    QCoreApplication::processEvents(); // the abandoned scan's end arrives late
    QTest::qWait(50);
    EXPECT_TRUE(folder({"png"}).isValid());
    EXPECT_TRUE(folder({"jpg"}).isValid());
    EXPECT_TRUE(asked.isEmpty());
}

// Files ticked in different folders are all recovered, each into its folder;
// a folder's tick box ticks everything below it.
TEST_F(recovery_page, ticks_kept_across_folders_and_on_folders)
{
    scan(disks->fat);
    click_folder(folder({"Documents"}));
    click_cell(row_named("#etter.txt"), 0);
    click_folder(folder({"Photos", "Holiday", "Beach"}));
    click_cell(row_named("#each.png"), 0);
    click_folder(folder({"Documents"}));
    EXPECT_TRUE(page->table_rows()[size_t(row_named("#etter.txt"))].checked);

    EXPECT_EQ(tick_of(folder({"Photos", "Holiday", "Beach"})), Qt::Checked);
    EXPECT_EQ(tick_of(folder({"Photos", "Holiday"})), Qt::PartiallyChecked); // #unset.jpg is not
    EXPECT_EQ(tick_of(folder({"Documents"})), Qt::PartiallyChecked);        // nor Reports/2025/#eport.txt
    EXPECT_EQ(tick_of(folder({"Documents", "Reports", "2025"})), Qt::Unchecked);
    EXPECT_EQ(tick_of(tree().index(0, 0)), Qt::PartiallyChecked);
    recover_checked();
    EXPECT_EQ(asked.last(), summary(2));
    EXPECT_FALSE(recovered("Documents/#etter.txt").isEmpty());
    EXPECT_FALSE(recovered("Photos/Holiday/Beach/#each.png").isEmpty());

    // Photos' box ticks its files and its folders' files; the table shown follows.
    click_folder(folder({"Photos"}));
    EXPECT_FALSE(page->table_rows()[size_t(row_named("#con.gif"))].checked);
    click_folder_tick(folder({"Photos"}));
    EXPECT_EQ(tick_of(folder({"Photos"})), Qt::Checked);
    EXPECT_EQ(tick_of(folder({"Photos", "Holiday"})), Qt::Checked);
    EXPECT_TRUE(page->table_rows()[size_t(row_named("#con.gif"))].checked);
    // Unticking a file leaves its folders partly ticked.
    click_cell(row_named("#con.gif"), 0);
    EXPECT_EQ(tick_of(folder({"Photos"})), Qt::PartiallyChecked);
    EXPECT_EQ(tick_of(folder({"Photos", "Holiday"})), Qt::Checked);
    // Space on a highlighted folder ticks it whole.
    page->tv_dirtree->setFocus();
    page->tv_dirtree->setCurrentIndex(folder({"Documents"}));
    QTest::keyClick(page->tv_dirtree, Qt::Key_Space);
    EXPECT_EQ(tick_of(folder({"Documents", "Reports", "2025"})), Qt::Checked);

    QDir(out).removeRecursively();
    QDir().mkpath(out);
    recover_checked();
    EXPECT_EQ(asked.last(), summary(4)); // letter, report, sunset, beach
    for (const char* path : {"Documents/#etter.txt", "Documents/Reports/2025/#eport.txt",
                             "Photos/Holiday/#unset.jpg", "Photos/Holiday/Beach/#each.png"})
        EXPECT_FALSE(recovered(path).isEmpty()) << path;
    EXPECT_FALSE(QFile::exists(out + "/Photos/#con.gif"));
}

// Home and Ctrl+Home move the highlight, never a tick; the preview follows
// the highlighted row, and its kind where it is neither picture nor text.
TEST_F(recovery_page, home_keys_move_the_highlight_only)
{
    scan(disks->sized);
    click_folder(folder({"Big"}));
    MyQTableView* table = page->file_table();
    const auto& rows = page->table_rows();
    click_cell(1, 1);
    table->setFocus();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Home, Qt::ControlModifier},
                                         std::pair{Qt::Key_End, Qt::ControlModifier},
                                         std::pair{Qt::Key_Home, Qt::NoModifier},
                                         std::pair{Qt::Key_Home, Qt::ControlModifier}}) {
        QTest::keyClick(table, key, modifiers);
        SCOPED_TRACE(table->currentIndex().row());
        EXPECT_FALSE(rows[0].checked || rows[1].checked);
        const recovery_item_s& highlighted = rows[size_t(table->currentIndex().row())];
        EXPECT_EQ(page->has_preview(), highlighted.size <= 5242880);
        if (page->has_preview()) {
            EXPECT_EQ(page->previewed_item().id, highlighted.id);
        }
    }
    ASSERT_EQ(table->currentIndex().row(), 0);
    EXPECT_FALSE(page->ticks().any());
    // A sort keeps the highlight on its file.
    const int64_t id = rows[0].id;
    QTest::mouseClick(page->table_header()->viewport(), Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseClick(page->table_header()->viewport(), Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(rows[size_t(table->currentIndex().row())].id, id);

    const int exact = row_named("#xact.bin");
    click_cell(exact, 1);
    EXPECT_EQ(page->preview_shown().text, QString()); // random bytes
    EXPECT_EQ(page->preview_shown().kind, "preview_file_kind " + isolated("BIN"));
}

// Start after a scan stopped with findings asks before it discards them;
// the question's default is No, which keeps them.
TEST_F(recovery_page, start_asks_before_discarding_results)
{
    ASSERT_EQ(page->scan_volume(disks->spread, true), 0);
    ASSERT_TRUE(wait_for([&] { return page->current_engine().files_found() > 0 || !page->session().busy(); }));
    click(page->btn_stop);
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    ASSERT_GT(tree().rowCount(), 0);
    click_folder(folder({"png"}));
    click_cell(0, 0);

    click(page->btn_pause); // Start; the answer is No
    EXPECT_EQ(asked, QStringList{"recovery_discard_results"});
    EXPECT_TRUE(default_no["recovery_discard_results"]);
    EXPECT_FALSE(page->session().busy());
    EXPECT_TRUE(folder({"png"}).isValid());
    EXPECT_TRUE(page->ticks().any());

    answers["recovery_discard_results"] = QMessageBox::Yes;
    click(page->btn_pause);
    EXPECT_TRUE(page->session().busy());
    EXPECT_EQ(tree().rowCount(), 0);
    EXPECT_FALSE(page->ticks().any());
}

// A volume whose bytes cannot be opened is not scanned, by either scan, and
// the box says why; the deep scan is not offered for a volume it could not read.
TEST_F(recovery_page, a_volume_that_cannot_be_read_is_said_and_not_scanned)
{
    volume_item_s gone = disks->fat;
    gone.volume_name = QStringLiteral(R"(\\?\Volume{00000000-0000-0000-0000-000000000000}\)");
    const QString said = "recovery_volume_unreadable " + isolated(gone.volume_name + ": no such volume");
    const struct {
        const char* file_system;
        bool deep;
    } rows[] = {{"FAT32", false}, {"FAT32", true}, {"ext4", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.file_system) + (r.deep ? " deep" : ""));
        asked.clear();
        gone.file_system = QString::fromLatin1(r.file_system);
        EXPECT_EQ(page->scan_volume(gone, r.deep), -1);
        EXPECT_EQ(asked, QStringList{said});
        EXPECT_FALSE(page->session().busy());
    }
}

// A deep scan that finds nothing says so, where the preview goes.
TEST_F(recovery_page, a_deep_scan_that_finds_nothing_says_so)
{
    answers["deep_scan_query"] = QMessageBox::Yes;
    ASSERT_EQ(page->scan_volume(disks->empty, false), 0);
    ASSERT_TRUE(wait_for([&] { return !asked.isEmpty(); }));
    // The deep scan of the empty volume may already have ended here.
    EXPECT_TRUE(page->session().deep());
    ASSERT_TRUE(wait_for([this] { return !page->session().busy(); }));
    EXPECT_EQ(page->session().engine_name(), "raw");
    EXPECT_EQ(tree().rowCount(), 0);
    EXPECT_EQ(page->nothing_found_text(), "recovery_found_nothing");
    EXPECT_FALSE(page->grab().isNull());
    scan(disks->fat);
    EXPECT_EQ(page->nothing_found_text(), QString());
}

} // namespace
