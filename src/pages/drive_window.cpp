/*
 * Builds the drive page: the disk list drawn by drive_delegate_c, a note naming disks left out and
 * why, and buttons. Back, refresh and scan clicks are forwarded to the page owner. Opening an
 * image adds it through the platform and selects it as the last row. Copying a disk runs a dialog
 * that can hand the finished image back to be added. Each show_list builds a new model over the
 * given list and swaps it in, so model_ is the model on show. resizeEvent lays every control out
 * again from the window size.
 */
#include "pages/drive_window.h"

#include "i18n/lang_fill.h"
#include "pages/drive_delegate.h"
#include "pages/drive_model.h"
#include "pages/image_copy_dialog.h"
#include "pages/model_swap.h"
#include "pages/page_style.h"
#include "platform/device_table.h"
#include "shell/file_dialogs.h"
#include "shell/warning_box.h"

#include <QDir>

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>

namespace {

// Every kind of image the disks can be: raw, split, EnCase, VHD, VHDX,
// QCOW and VMDK; the kind is told by the content, so any file may be one.
const char* const image_filter = "Disk images (*.img *.dd *.raw *.bin *.iso *.001 *.E01 *.e01 *.Ex01 *.vhd *.vhdx "
                                 "*.qcow2 *.qcow *.vmdk);;All files (*)";
// This repeats the first entry of image_filter, so the dialog opens on disk images.
const char* const image_filter_selected = "Disk images (*.img *.dd *.raw *.bin *.iso *.001 *.E01 *.e01 *.Ex01 "
                                          "*.vhd *.vhdx *.qcow2 *.qcow *.vmdk)";
const char* const copy_filter = "Raw disk images (*.img);;All files (*)";
const char* const copy_filter_selected = "Raw disk images (*.img)";

// Why a disk is not in the list, in the user's language.
QString left_out_line(const left_out_drive& drive)
{
    switch (drive.kind) {
    case left_out_drive::changed:
        // Only the changed and cannot-open lines carry a detail. cannot_open, and any kind not
        // listed, fall through to the line after the switch.
        return lang_fill("drive_left_out_changed", drive.path, drive.detail);
    case left_out_drive::no_geometry:
        return lang_fill("drive_left_out_geometry", drive.path);
    case left_out_drive::cannot_open:
        break;
    }
    return lang_fill("drive_left_out_open", drive.path, drive.detail);
}

} // namespace

drive_window_c::drive_window_c(page_owner* owner) : QWidget(nullptr), owner_(owner)
{
    setupUi(this);
    // The delegate is parented to the list view, which therefore owns it.
    lv_drives->setItemDelegate(new drive_delegate_c(lv_drives));
    lv_drives->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    const std::pair<QPushButton*, const char*> buttons[] = {
        {btn_back, "btn_back"}, {btn_refresh, "btn_refresh"}, {btn_scan, "btn_scan"}};
    for (const auto& [button, key] : buttons) {
        // The three bottom buttons are enlarged from the form's 75×23.
        button->resize(100, 30);
        button->setText(lang_text(key));
    }
    btn_open_image->setText(lang_text("btn_open_image"));
    btn_copy_image->setText(lang_text("btn_copy_image"));

    connect(btn_refresh, &QPushButton::clicked, this, [this] { owner_->on_click_drive_refresh(); });
    connect(btn_back, &QPushButton::clicked, this, [this] { owner_->on_click_drive_back(); });
    connect(btn_scan, &QPushButton::clicked, this, [this] { owner_->on_click_drive_scan(); });
    connect(btn_open_image, &QPushButton::clicked, this, &drive_window_c::open_image);
    connect(btn_copy_image, &QPushButton::clicked, this, &drive_window_c::copy_to_image);

    note_ = make_note_label(this, QFont(QStringLiteral("Arial"), 9));
}

void drive_window_c::set_drive_list(QList<drive_item_s>& list)
{
    show_list(list);
    // model_ is the model show_list has just installed, so the index refers to the list passed in.
    lv_drives->setCurrentIndex(model_->index(1));
}

void drive_window_c::refresh_drives()
{
    // The disks are enumerated again before drive_list is read.
    enumerate_drives();
    show_list(drive_list());
}

drive_item_s drive_window_c::current_drive() const
{
    const QModelIndex current = lv_drives->currentIndex();
    // With no selection, an empty drive_item_s is returned, and copy_to_image treats its empty
    // path as no drive chosen.
    if (!current.isValid())
        return {};
    return current.data().value<drive_item_s>();
}

void drive_window_c::open_image()
{
    const QString file = choose_open_file(this, lang_text("drive_open_image_title"), QDir::homePath(), image_filter,
                                          image_filter_selected);
    if (!file.isEmpty())
        add_image(file);
}

bool drive_window_c::add_image(const QString& file)
{
    // A non-empty string is the reason the image could not be added, and it is shown in the
    // warning.
    if (const std::string why = platform::add_disk_image(file.toStdString()); !why.empty()) {
        warning_text_box(this, lang_fill("drive_image_unopenable", file, QString::fromStdString(why)));
        return false;
    }
    // The owner is told first; the selection then uses model_'s row count at that moment.
    owner_->on_disk_image_added();
    // The image is the last disk.
    lv_drives->setCurrentIndex(model_->index(model_->rowCount() - 1));
    return true;
}

void drive_window_c::copy_to_image()
{
    const drive_item_s drive = current_drive();
    if (drive.path.isEmpty()) {
        warning_box(this, "main_warning1");
        return;
    }
    const QString output = choose_save_file(this, lang_text("copy_save_title"), QDir::homePath(), copy_filter,
                                            copy_filter_selected);
    if (output.isEmpty())
        return;
    image_copy_dialog_c dialog(drive, output, this);
    // Capturing the dialog by reference works because it stays on the stack until exec returns.
    // Accepting closes the dialog before the image is added.
    connect(&dialog, &image_copy_dialog_c::open_image, this, [this, &dialog](const QString& image) {
        dialog.accept();
        add_image(image);
    });
    // The dialog is shown only when the copy has started.
    if (dialog.start())
        dialog.exec();
}

void drive_window_c::show_list(QList<drive_item_s>& list)
{
    // The model is parented to the window, and swap_model puts it on the list view.
    model_ = new drive_model_c(list, this);
    swap_model(*lv_drives, model_);
    QStringList notes;
    for (const left_out_drive& drive : drives_left_out())
        notes << left_out_line(drive);
    note_->setText(notes.join(QLatin1Char('\n')));
    // The note is hidden when no disk was left out.
    note_->setVisible(!notes.isEmpty());
}

void drive_window_c::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // In an 800×600 window, the bottom buttons sit at y 546 and x 175, 350 and 525. The list is
    // 750×420 from (25, 45), the image buttons sit at y 472, and the note spans y 507 to 545, just
    // above the bottom row.
    btn_back->move(175, h - 54);
    btn_refresh->move(w / 2 - 50, h - 54);
    btn_scan->move(w - 275, h - 54);
    lv_drives->setGeometry(25, 45, w - 50, h - 180);
    btn_open_image->move(25, h - 128);
    btn_copy_image->move(215, h - 128);
    note_->setGeometry(25, h - 93, w - 50, 38);
}

void drive_window_c::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint_top_band(painter, width());
    painter.setFont(QFont(QStringLiteral("Arial"), 12));
    draw_text_line(painter, 23, width() - 23, 30, lang_text("volume_select"));
}
