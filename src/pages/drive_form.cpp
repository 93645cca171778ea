/*
 * Builds the drive page's widgets at fixed positions on a 616×409 form: the styled disk list, two
 * image buttons under it, and three buttons along the bottom.
 */
#include "pages/drive_form.h"

#include "pages/page_style.h"

#include <QListView>
#include <QPushButton>
#include <QWidget>

void Ui::DriveForm::setupUi(QWidget* form)
{
    // A name the caller has already given the form is kept.
    if (form->objectName().isEmpty())
        form->setObjectName("DriveForm");
    form->resize(616, 409);
    form->setPalette(page_palette());
    form->setWindowTitle("Form");

    lv_drives = new QListView(form);
    lv_drives->setObjectName("lv_drives");
    lv_drives->setGeometry(40, 20, 511, 311);
    lv_drives->setStyleSheet(list_view_style);

    const QColor white(255, 255, 255);
    btn_back = make_text_button(form, "btn_back", "Back", QRect(70, 370, 75, 23), white);

    btn_refresh = make_text_button(form, "btn_refresh", "Refresh", QRect(250, 370, 75, 23), QColor(253, 253, 253));

    btn_scan = make_text_button(form, "btn_scan", "Scan", QRect(420, 370, 75, 23), white);

    btn_open_image = make_text_button(form, "btn_open_image", "Open image...", QRect(40, 335, 180, 30), white);

    btn_copy_image = make_text_button(form, "btn_copy_image", "Copy to image...", QRect(230, 335, 180, 30), white);
}
