// Walks the program's window through its pages over the demo disks, as a
// user would with the mouse, and saves a picture of the window at each stop:
//
//   zorvane_tour LANGUAGE FOLDER
//
// Run from a folder holding language.ini, with ZORVANE_DISKS naming the
// lost-partitions disk and then the recovery-volumes disk (tools/screenshots.sh).
#include "i18n/language_file.h"
#include "i18n/language_table.h"
#include "pages/drive_window.h"
#include "pages/home_window.h"
#include "pages/image_copy_dialog.h"
#include "pages/partition_window.h"
#include "pages/recovery_views.h"
#include "pages/recovery_window.h"
#include "pages/volume_window.h"
#include "platform/device_table.h"
#include "platform/start_environment.h"
#include "shell/init_worker.h"
#include "shell/qt_translations.h"
#include "shell/app/main_window.h"
#include "shell/file_dialogs.h"
#include "shell/warning_box.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <cstdio>
#include <functional>

namespace {

using page_index = main_window_c::page_index;

// Where the title-bar page buttons are: partitions and deep scan.
const QPoint partitions_button(160, 60);
const QPoint deep_scan_button(263, 60);

// A repaint or two of the window (it repaints every 400 ms).
void settle()
{
    QTest::qWait(900);
}

bool wait_until(const std::function<bool()>& done)
{
    for (int waited = 0; !done(); waited += 20) {
        if (waited >= 120000)
            return false;
        QTest::qWait(20);
    }
    settle();
    return true;
}

class tour {
public:
    tour(main_window_c& window, QString folder) : window_(window), folder_(std::move(folder)) {}

    bool run()
    {
        return save("home") && scan_deleted_files() && save("fat-scan") && search_partitions() &&
               save("partitions") && ask_repair() && copy_to_image() && deep_scan() && save("deep-scan");
    }

private:
    template <typename Page>
    Page* page(page_index index) const
    {
        return static_cast<Page*>(window_.page(index));
    }

    bool save(const char* stop)
    {
        const QString path = folder_ + QStringLiteral("/%1.png").arg(QLatin1String(stop));
        if (window_.grab().save(path))
            return true;
        std::fprintf(stderr, "zorvane_tour: cannot write %s\n", qPrintable(path));
        return false;
    }

    bool scan_busy() const { return page<recovery_window_c>(page_index::recovery)->session().busy(); }

    bool fail(const char* what) const
    {
        std::fprintf(stderr, "zorvane_tour: %s\n", what);
        return false;
    }

    void click(QWidget* widget, QPoint at)
    {
        QTest::mouseMove(widget, at);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }

    void click_row(QAbstractItemView* view, const QModelIndex& index)
    {
        view->scrollTo(index);
        click(view->viewport(), view->visualRect(index).center());
    }

    // Picks the first volume `wanted` accepts and scans it, with a picture
    // of the volume page named `stop` on the way if given.
    bool scan_volume(const std::function<bool(const volume_item_s&)>& wanted, const char* stop)
    {
        auto* volumes = page<volume_window_c>(page_index::volume);
        QListView* list = volumes->lv_volumes;
        for (int row = 1; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (!wanted(index.data().value<volume_item_s>()))
                continue;
            click_row(list, index);
            settle();
            if (stop && !save(stop))
                return false;
            click(volumes->btn_scan, volumes->btn_scan->rect().center());
            return wait_until([this] { return !scan_busy(); });
        }
        return fail("no such volume on the demo disks");
    }

    // Opens the first folder of the tree (the root or one just under it)
    // that holds a file ending in `extension`, and previews that file.
    bool preview_picture(const char* extension)
    {
        auto* recovery = page<recovery_window_c>(page_index::recovery);
        QTreeView* tree = recovery->tv_dirtree;
        const QModelIndex root = tree->model()->index(0, 0);
        QList<QModelIndex> folders{root};
        for (int row = 0; row < tree->model()->rowCount(root); ++row)
            folders << tree->model()->index(row, 0, root);
        for (const QModelIndex& folder : folders) {
            tree->expand(root);
            click_row(tree, folder);
            const auto& rows = recovery->table_rows();
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].name.endsWith(QLatin1String(extension))) {
                    MyQTableView* table = recovery->file_table();
                    click_row(table, table->model()->index(int(i), 1));
                    settle();
                    return true;
                }
            }
        }
        return fail("no picture found to preview");
    }

    // The FAT volume's deleted files, a folder open and a picture previewed.
    bool scan_deleted_files()
    {
        QPushButton* start = page<home_window_c>(page_index::home)->btn_start;
        click(start, start->rect().center());
        return scan_volume([](const volume_item_s& v) { return v.file_system.startsWith(QLatin1String("FAT")); },
                           "volumes") &&
               preview_picture(".gif");
    }

    // The repair's question over the found partitions, pictured and answered No.
    bool ask_repair()
    {
        auto* partitions = page<partition_window_c>(page_index::partition);
        const QString path = folder_ + QStringLiteral("/repair-question.png");
        bool pictured = false;
        set_warning_answerer([&](QMessageBox& box) {
            box.show();
            QTest::qWait(300);
            pictured = box.grab().save(path);
            return int(QMessageBox::No);
        });
        click(partitions->btn_repair, partitions->btn_repair->rect().center());
        set_warning_answerer([](QMessageBox&) { return int(QMessageBox::No); });
        return pictured || fail("no repair question was asked");
    }

    // The disk without a partition table copied into an image in the
    // scratch folder, pictured at the copy's end and closed.
    bool copy_to_image()
    {
        click(page<partition_window_c>(page_index::partition)->btn_back,
              page<partition_window_c>(page_index::partition)->btn_back->rect().center());
        auto* drives = page<drive_window_c>(page_index::drive);
        click_row(drives->lv_drives, drives->lv_drives->model()->index(1, 0));
        set_file_dialog_answerer(
            [](const file_dialog_request&) { return QDir(QDir::tempPath()).filePath(QStringLiteral("copy.img")); });
        // The dialog runs modal: a timer looks for it once it shows.
        bool pictured = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<image_copy_dialog_c*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            look.stop();
            dialog->resize(720, 420);
            wait_until([&] { return !dialog->running(); });
            pictured = dialog->grab().save(folder_ + QStringLiteral("/copy-to-image.png"));
            dialog->reject();
        });
        look.start(50);
        click(drives->btn_copy_image, drives->btn_copy_image->rect().center());
        set_file_dialog_answerer({});
        return pictured || fail("the copy to an image was not shown");
    }

    // The disk without a partition table searched to its end.
    bool search_partitions()
    {
        click(&window_, partitions_button);
        auto* drives = page<drive_window_c>(page_index::drive);
        click_row(drives->lv_drives, drives->lv_drives->model()->index(1, 0));
        settle();
        if (!save("drives"))
            return false;
        click(drives->btn_scan, drives->btn_scan->rect().center());
        auto* partitions = page<partition_window_c>(page_index::partition);
        if (window_.shown_page() != partitions)
            return fail("the partition page did not open");
        return wait_until([&] { return partitions->btn_stop->text() == lang_text("btn_start"); });
    }

    // The deep scan of the volume without a file system on the recovery
    // disk (the lost-partitions disk is one too, whole); its end shows the
    // button that saves its findings.
    bool deep_scan()
    {
        click(&window_, deep_scan_button);
        QPushButton* save_result = page<recovery_window_c>(page_index::recovery)->btn_filter;
        const auto blank_on_recovery_disk = [](const volume_item_s& v) {
            return v.file_system.isEmpty() && v.disk_number == 1;
        };
        if (!scan_volume(blank_on_recovery_disk, nullptr) ||
            !wait_until([&] { return save_result->isVisible() && !scan_busy(); }))
            return fail("the deep scan did not end");
        return preview_picture(".png");
    }

    main_window_c& window_;
    QString folder_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zorvane_tour LANGUAGE FOLDER\n");
        return 2;
    }
    const QString language = QString::fromUtf8(argv[1]);
    load_language(QStringLiteral("English"), false);
    if (load_language(language, true) != 0 || lang_names.value(lang_index) != language) {
        std::fprintf(stderr, "zorvane_tour: no language \"%s\" in language.ini here\n", argv[1]);
        return 2;
    }
    const platform::start_environment environment = platform::read_environment();
    platform::set_user_folders(environment.folders);
    platform::choose_backend(environment.disk_images);

    QApplication application(argc, argv);
    QTranslator qt_texts;
    install_qt_translations(qt_texts);
    main_window_c window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    init_c worker;
    QObject::connect(&worker, &init_c::init_finished, &window, &main_window_c::on_init_finished);
    worker.start();
    worker.wait();
    if (!wait_until([] { return init_done.load(std::memory_order_acquire); }))
        return 1;
    // No question of the tour's road is answered Yes.
    set_warning_answerer([](QMessageBox&) { return int(QMessageBox::No); });

    const bool done = tour(window, QDir(QString::fromUtf8(argv[2])).absolutePath()).run();
    auto* recovery = static_cast<recovery_window_c*>(window.page(page_index::recovery));
    recovery->abort_if_busy();
    wait_until([recovery] { return !recovery->session().busy(); });
    set_warning_answerer({});
    return done ? 0 : 1;
}
