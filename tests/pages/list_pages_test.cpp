// The drive and volume pages: their current rows, their refresh, and the
// clicks they pass to the main window.
#include "recording_owner.h"
#include "qt_printers.h"
#include "pages/drive_window.h"
#include "pages/home_window.h"
#include "pages/open_folder.h"
#include "pages/partition_window.h"
#include "pages/volume_window.h"
#include "disk/disk_access.h"
#include "i18n/lang_fill.h"
#include "platform/device_table.h"
#include "shell/file_dialogs.h"
#include "shell/help_page.h"
#include "shell/warning_box.h"
#include "test_support.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

// Row 0 is a default item, which the pages treat as the header. The disks follow, 1 MiB each and
// named from PhysicalDrive0.
QList<drive_item_s> header_and_disks(int disks)
{
    QList<drive_item_s> list{drive_item_s{}};
    for (int i = 0; i < disks; ++i)
        list.append({QStringLiteral("\\\\.\\PhysicalDrive%1").arg(i), 1u << 20,
                     std::make_shared<platform::disk_geometry>(), {}});
    return list;
}

QList<volume_item_s> header_and_volumes()
{
    // A header and two volumes: D: is half free and E: is 10 of 100 free.
    return {volume_item_s{},
            {"\\Device\\HarddiskVolume1", "\\\\?\\Volume{1}\\", "DATA", "FAT32", "D:\\", 100, 50},
            {"\\Device\\HarddiskVolume2", "\\\\?\\Volume{2}\\", "", "NTFS", "E:\\", 100, 10}};
}

// Answers every warning box and remembers the texts it was shown.
struct box_recorder {
    // Texts in the order the boxes were raised.
    QStringList texts;
    box_recorder()
    {
        // Answering Ok without showing keeps tests from blocking. The destructor sets an empty
        // answerer again, so later tests do not record into a destroyed object.
        set_warning_answerer([this](QMessageBox& box) {
            texts << box.text();
            return int(QMessageBox::Ok);
        });
    }
    ~box_recorder() { set_warning_answerer({}); }
};

// What a page says under its list; empty while it says nothing.
QString shown_note(const QWidget& page)
{
    const auto* label = page.findChild<QLabel*>(QStringLiteral("lbl_note"));
    // A hidden label counts as saying nothing, whatever text it still holds.
    return label && !label->isHidden() ? label->text() : QString();
}

QPoint centre_of_row(QListView& view, int row)
{
    // Visual rects are in viewport coordinates, so events built from this point go to the
    // viewport.
    return view.visualRect(view.model()->index(row, 0)).center();
}

// Press, release, double click, release: what a person's double click
// delivers to the widget.
void double_click(QWidget* widget, QPoint at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Press and double click carry the held left button; each release carries none.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        // sendEvent delivers synchronously, so the view has reacted to all four events before this
        // returns.
        QCoreApplication::sendEvent(widget, &event);
    }
}

} // namespace

TEST(page_buttons, reach_the_main_window_slots)
{
    using make_page = std::function<std::unique_ptr<QWidget>(page_owner*)>;
    struct case_s {
        make_page make;
        const char* button;
        const char* call;
    };
    const make_page home = [](page_owner* o) { return std::make_unique<home_window_c>(o); };
    const make_page drive = [](page_owner* o) { return std::make_unique<drive_window_c>(o); };
    const make_page volume = [](page_owner* o) { return std::make_unique<volume_window_c>(o); };
    const make_page partition = [](page_owner* o) { return std::make_unique<partition_window_c>(o); };
    const case_s cases[] = {
        {home, "btn_start", "home_start"},         {home, "btn_resume", "home_resume"},
        {drive, "btn_back", "drive_back"},         {drive, "btn_refresh", "drive_refresh"},
        {drive, "btn_scan", "drive_scan"},         {volume, "btn_back", "volume_back"},
        {volume, "btn_refresh", "volume_refresh"}, {volume, "btn_scan", "volume_scan"},
        {partition, "btn_back", "partition_back"},
    };
    for (const auto& c : cases) {
        // A fresh owner for each case means calls holds only what this one click caused.
        recording_owner owner;
        auto page = c.make(&owner);
        page->resize(794, 496);
        // The page is shown so the click reaches an enabled, visible button.
        page->show();
        auto* button = page->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(owner.calls, QStringList{c.call}) << c.button;
    }
}

TEST(drive_page, first_disk_is_current_after_the_list_arrives)
{
    recording_owner owner;
    drive_window_c page(&owner);
    EXPECT_TRUE(page.current_drive().path.isEmpty()) << "no list yet";

    QList<drive_item_s> list = header_and_disks(3);
    page.set_drive_list(list);
    // Row 1, because row 0 is the header.
    EXPECT_EQ(page.lv_drives->currentIndex().row(), 1);
    EXPECT_EQ(page.current_drive().path, "\\\\.\\PhysicalDrive0");

    page.lv_drives->setCurrentIndex(page.lv_drives->model()->index(0, 0));
    // Making the header row current yields an empty drive again.
    EXPECT_TRUE(page.current_drive().path.isEmpty()) << "the header entry";

    QList<drive_item_s> only_header = header_and_disks(0);
    // A list with only the header leaves one row and no current drive.
    page.set_drive_list(only_header);
    EXPECT_EQ(page.lv_drives->model()->rowCount(), 1);
    EXPECT_TRUE(page.current_drive().path.isEmpty());
}

TEST(drive_page, refresh_shows_the_rebuilt_list_without_current_row)
{
    test_support::scratch_dir dir;
    test_support::make_sparse_file(dir.file("a.img"), 8 << 20);
    test_support::make_sparse_file(dir.file("b.img"), 16 << 20);
    test_support::use_disks({dir.file("a.img"), dir.file("b.img")});

    recording_owner owner;
    drive_window_c page(&owner);
    // A stale list of five disks; the refresh must replace it with the two registered images.
    QList<drive_item_s> stale = header_and_disks(5);
    page.set_drive_list(stale);
    page.refresh_drives();
    // The header plus the two images.
    ASSERT_EQ(page.lv_drives->model()->rowCount(), 3);
    EXPECT_FALSE(page.lv_drives->currentIndex().isValid());
    // The second image is numbered 1; disks count from 0 in their registration order.
    EXPECT_EQ(page.lv_drives->model()->index(2, 0).data().value<drive_item_s>().path, "\\\\.\\PhysicalDrive1");
    EXPECT_TRUE(page.current_drive().path.isEmpty());
}

// Below the list, one line per disk left out, worded from the language file.
TEST(drive_page, names_each_disk_left_out_and_why)
{
    const auto saved_texts = lang_texts;
    lang_text("drive_left_out_open") = "Left out %1: %2";
    test_support::scratch_dir dir;
    test_support::make_sparse_file(dir.file("a.img"), 8 << 20);
    const std::string absent = dir.file("absent.img");
    recording_owner owner;
    drive_window_c page(&owner);
    const auto note = [&page] { return shown_note(page); };

    // The absent file is registered first, so it takes the name PhysicalDrive0 even though it
    // cannot be opened. Only a.img is listed.
    test_support::use_disks({absent, dir.file("a.img")});
    page.refresh_drives();
    EXPECT_EQ(page.lv_drives->model()->rowCount(), 2);
    // The note carries the open error for the missing file, filled into the language text.
    EXPECT_EQ(note(), lang_fill("drive_left_out_open", "\\\\.\\PhysicalDrive0",
                                "cannot open " + QString::fromStdString(absent) +
                                    " for reading: No such file or directory"));

    test_support::use_disks({dir.file("a.img")});
    page.refresh_drives();
    // Once every disk opens, the note is hidden and reads empty.
    EXPECT_EQ(note(), "");
    test_support::use_disks({});
    lang_texts = saved_texts;
}

// "Open image...": the chosen file becomes a disk after the others and the
// main window lists both lists again; a file that does not open says why.
TEST(drive_page, open_image_adds_the_chosen_image_or_says_why_not)
{
    test_support::scratch_dir dir;
    test_support::make_sparse_file(dir.file("there.img"), 8 << 20);
    test_support::make_sparse_file(dir.file("chosen.vhd"), 8 << 20);
    test_support::use_disks({dir.file("there.img")});
    const auto saved_texts = lang_texts;
    lang_text("drive_image_unopenable") = "Cannot open %1: %2";
    // The recorder exists before the page, so a box raised during refresh is also captured.
    box_recorder boxes;
    recording_owner owner;
    drive_window_c page(&owner);
    page.resize(794, 496);
    page.show();
    page.refresh_drives();
    QStringList offered;
    // The first answer is a file that does not exist and the second is one that opens; each answer
    // drives one click of Open image.
    for (const std::string& answer : {dir.file("absent.img"), dir.file("chosen.vhd")}) {
        set_file_dialog_answerer([&](const file_dialog_request& request) {
            offered << request.filter;
            return QString::fromStdString(answer);
        });
        QTest::mouseClick(page.btn_open_image, Qt::LeftButton);
    }
    set_file_dialog_answerer({});
    ASSERT_EQ(offered.size(), 2);
    // The filter offered on the first click names each of these image kinds plus an any-file
    // pattern.
    for (const char* kind : {"*.img", "*.001", "*.E01", "*.vhd", "*.vhdx", "*.qcow2", "*.vmdk", "(*)"})
        EXPECT_TRUE(offered[0].contains(QLatin1String(kind))) << kind;

    // Only the absent file raised a warning; the path is shown as isolated() gives it.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Cannot open " + isolated(QString::fromStdString(dir.file("absent.img")))))
        << boxes.texts[0].toStdString();
    // The owner is told once, for the image that opened.
    EXPECT_EQ(owner.calls, QStringList{"disk_image_added"});
    const std::vector<platform::disk_entry> disks = platform::current_backend()->disks();
    ASSERT_EQ(disks.size(), 2u);
    // The chosen file is appended after the disk already registered.
    EXPECT_EQ(disks[1].backing, dir.file("chosen.vhd"));
    page.refresh_drives();
    // After a refresh, the header plus both disks are listed.
    EXPECT_EQ(page.lv_drives->model()->rowCount(), 3);
    test_support::use_disks({});
    lang_texts = saved_texts;
}

TEST(volume_page, scan_without_current_row_tells_the_user_and_gives_nothing)
{
    box_recorder boxes;
    recording_owner owner;
    volume_window_c page(&owner);
    QList<volume_item_s> list = header_and_volumes();
    page.set_volume_list(list);
    // Setting a list leaves no row current.
    EXPECT_FALSE(page.lv_volumes->currentIndex().isValid());

    EXPECT_FALSE(page.current_volume().has_value());
    // Asking for the current volume with none chosen raises a warning itself and returns nothing.
    EXPECT_EQ(boxes.texts, QStringList{lang_text("scan_nosel_warning")});

    page.lv_volumes->setCurrentIndex(page.lv_volumes->model()->index(2, 0));
    const auto volume = page.current_volume();
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->mount_path, "E:\\");
    // With a row chosen, no further warning is raised.
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST(volume_page, refresh_shows_the_volumes_of_the_disks_now)
{
    // The test is skipped, not failed, where mkfs.fat is not installed.
    if (!test_support::have_program("mkfs.fat"))
        return test_support::skip_missing("mkfs.fat");
    test_support::scratch_dir dir;
    const std::string image = dir.file("stick.img");
    test_support::make_sparse_file(image, 64 << 20);
    // The whole image is formatted FAT32 with label STICK, without a partition table.
    ASSERT_EQ(test_support::run("mkfs.fat -F 32 -n STICK '" + image + "' >/dev/null"), 0);
    test_support::use_disks({image});

    recording_owner owner;
    volume_window_c page(&owner);
    QList<volume_item_s> stale = header_and_volumes();
    page.set_volume_list(stale);
    page.refresh_volumes();
    const auto* model = page.lv_volumes->model();
    // The header plus the one volume found on the formatted image.
    ASSERT_EQ(model->rowCount(), 2);
    const auto volume = model->index(1, 0).data().value<volume_item_s>();
    EXPECT_EQ(volume.file_system, "FAT32");
    EXPECT_EQ(volume.label, "STICK");
    // A refresh leaves no row current.
    EXPECT_FALSE(page.lv_volumes->currentIndex().isValid());
}

// A blank disk is offered whole; a disk that cannot be read is named with
// the command line's words; a list without volumes says so.
TEST(volume_page, says_when_it_lists_nothing_and_which_disks_it_cannot_read)
{
    const auto saved_texts = lang_texts;
    lang_text("disk_unreadable") = "Unreadable: %1";
    lang_text("volume_none_found") = "No volumes.";
    test_support::scratch_dir dir;
    const std::string blank = dir.file("blank.img");
    test_support::make_sparse_file(blank, 8 << 20);
    const std::string missing = dir.file("missing.img");
    recording_owner owner;
    volume_window_c page(&owner);
    const auto note = [&page] { return shown_note(page); };

    // blank is PhysicalDrive0 and missing is PhysicalDrive1.
    test_support::use_disks({blank, missing});
    page.refresh_volumes();
    ASSERT_EQ(page.lv_volumes->model()->rowCount(), 2);
    const auto whole = page.lv_volumes->model()->index(1, 0).data().value<volume_item_s>();
    // A blank disk is listed as a single entry with no file system that spans its whole 8 MiB.
    EXPECT_EQ(whole.file_system, "");
    EXPECT_EQ(scanned_length(whole), uint64_t(8 << 20));
    // The unreadable disk is named with the same refusal text that disk_read_refusal gives.
    EXPECT_EQ(note(), lang_fill("disk_unreadable", disk_read_refusal("\\\\.\\PhysicalDrive1")));
    EXPECT_TRUE(note().contains("cannot open \\\\.\\PhysicalDrive1 for reading: ")) << note().toStdString();

    test_support::use_disks({missing});
    page.refresh_volumes();
    // With nothing listed, the no-volumes line comes first and the unreadable disk follows on its
    // own line; missing is now PhysicalDrive0.
    EXPECT_EQ(note(), "No volumes.\n" + lang_fill("disk_unreadable", disk_read_refusal("\\\\.\\PhysicalDrive0")));

    test_support::use_disks({blank});
    page.refresh_volumes();
    // A readable blank disk alone gives no note.
    EXPECT_EQ(note(), "");
    test_support::use_disks({});
    lang_texts = saved_texts;
}

// A folder that nothing can show is named to the user instead.
TEST(open_folder, that_nothing_can_show_says_where_it_is)
{
    // Only this one text is saved and restored.
    const QString saved = lang_text("folder_unavailable");
    lang_text("folder_unavailable") = "Open it yourself: %1";
    box_recorder boxes;
    std::vector<QUrl> asked;
    // Returning false stands for no program having shown the folder.
    set_url_opener([&](const QUrl& url) {
        asked.push_back(url);
        return false;
    });
    open_folder("/media/stick/recovered");
    set_url_opener({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QUrl::fromLocalFile("/media/stick/recovered"));
    // The warning names the folder path as given.
    EXPECT_EQ(boxes.texts, QStringList{lang_fill("folder_unavailable", "/media/stick/recovered")});
    lang_text("folder_unavailable") = saved;
}

TEST(volume_page, double_click_asks_the_main_window_to_scan_that_row)
{
    recording_owner owner;
    volume_window_c page(&owner);
    QList<volume_item_s> list = header_and_volumes();
    page.set_volume_list(list);
    page.resize(794, 496);
    page.show();
    // Row 2 is a volume and row 0 is the header; a double click on either asks the owner to scan.
    for (int row : {2, 0}) {
        // Calls are cleared on each pass, so each check sees just one double click.
        owner.calls.clear();
        QWidget* viewport = page.lv_volumes->viewport();
        double_click(viewport, centre_of_row(*page.lv_volumes, row));
        EXPECT_EQ(owner.calls, QStringList{"volume_scan"}) << row;
        // The double-clicked row also becomes current.
        EXPECT_EQ(page.lv_volumes->currentIndex().row(), row);
    }
}
