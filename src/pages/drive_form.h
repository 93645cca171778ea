// The drive page's form: the disk list, its two image buttons and three
// buttons along the bottom.
#pragma once

class QListView;
class QPushButton;
class QWidget;

namespace Ui {

class DriveForm {
public:
    QListView* lv_drives = nullptr;
    QPushButton* btn_back = nullptr;
    QPushButton* btn_refresh = nullptr;
    QPushButton* btn_scan = nullptr;
    QPushButton* btn_open_image = nullptr;
    QPushButton* btn_copy_image = nullptr;

    void setupUi(QWidget* form);
};

} // namespace Ui
