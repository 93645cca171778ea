// The recovery page's form: five buttons, the folder tree, the animation
// label and the box that hides live carved files.
#pragma once

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;
class QWidget;

namespace Ui {

class RecoveryForm {
public:
    QPushButton* btn_recovery = nullptr;
    QPushButton* btn_back = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_pause = nullptr;
    // The save-result button; nothing is filtered.
    QPushButton* btn_filter = nullptr;
    QTreeView* tv_dirtree = nullptr;
    // Over a deep scan's results: leaves out the files still on the volume.
    QCheckBox* chk_hide_live = nullptr;
    QLabel* lbl_anime = nullptr;

    void setupUi(QWidget* form);
};

} // namespace Ui
