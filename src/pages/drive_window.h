// Page 2: the physical disks, one of which the user picks for the
// partition search.
#pragma once

#include "disk/drive_list.h"
#include "pages/drive_form.h"
#include "pages/page_owner.h"

#include <QList>
#include <QWidget>

class QLabel;
class drive_model_c;

class drive_window_c : public QWidget, public Ui::DriveForm {
    Q_OBJECT

public:
    // `owner` receives on_click_drive_back(), on_click_drive_refresh(),
    // on_click_drive_scan() and on_disk_image_added().
    explicit drive_window_c(page_owner* owner);

    // A new model over `list` (referenced, not copied); the first disk,
    // row 1, becomes current.
    void set_drive_list(QList<drive_item_s>& list);
    // Rebuilds the process-wide drive list and shows it; no row is current.
    void refresh_drives();
    // The record of the current row: the header entry for row 0, and an
    // empty record (empty path, like the header) when no row is current.
    drive_item_s current_drive() const;

    // "Open image...": asks for an image file and adds it.
    void open_image();
    // Adds the image `file` to the disks for this run and makes it current;
    // one that cannot be opened is refused in a warning box, saying why.
    bool add_image(const QString& file);
    // "Copy to image...": asks where to copy the current disk, then copies
    // it in a dialog.
    void copy_to_image();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_list(QList<drive_item_s>& list);

    page_owner* owner_;
    drive_model_c* model_ = nullptr;
    // The disks left out of the list, and why.
    QLabel* note_ = nullptr;
};
