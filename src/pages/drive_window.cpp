#include "pages/drive_window.h"

#include "i18n/lang_fill.h"
#include "pages/drive_delegate.h"
#include "pages/drive_model.h"
#include "pages/model_swap.h"
#include "pages/page_style.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>

namespace {

// Why a disk is not in the list, in the user's language.
QString left_out_line(const left_out_drive& drive)
{
    switch (drive.kind) {
    case left_out_drive::changed:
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
    lv_drives->setItemDelegate(new drive_delegate_c(lv_drives));
    lv_drives->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    const std::pair<QPushButton*, const char*> buttons[] = {
        {btn_back, "btn_back"}, {btn_refresh, "btn_refresh"}, {btn_scan, "btn_scan"}};
    for (const auto& [button, key] : buttons) {
        button->resize(100, 30);
        button->setText(lang_text(key));
    }

    connect(btn_refresh, &QPushButton::clicked, this, [this] { owner_->on_click_drive_refresh(); });
    connect(btn_back, &QPushButton::clicked, this, [this] { owner_->on_click_drive_back(); });
    connect(btn_scan, &QPushButton::clicked, this, [this] { owner_->on_click_drive_scan(); });

    note_ = make_note_label(this, QFont(QStringLiteral("Arial"), 9));
}

void drive_window_c::set_drive_list(QList<drive_item_s>& list)
{
    show_list(list);
    lv_drives->setCurrentIndex(model_->index(1));
}

void drive_window_c::refresh_drives()
{
    enumerate_drives();
    show_list(drive_list());
}

drive_item_s drive_window_c::current_drive() const
{
    const QModelIndex current = lv_drives->currentIndex();
    if (!current.isValid())
        return {};
    return current.data().value<drive_item_s>();
}

void drive_window_c::show_list(QList<drive_item_s>& list)
{
    model_ = new drive_model_c(list, this);
    swap_model(*lv_drives, model_);
    QStringList notes;
    for (const left_out_drive& drive : drives_left_out())
        notes << left_out_line(drive);
    note_->setText(notes.join(QLatin1Char('\n')));
    note_->setVisible(!notes.isEmpty());
}

void drive_window_c::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    btn_back->move(175, h - 54);
    btn_refresh->move(w / 2 - 50, h - 54);
    btn_scan->move(w - 275, h - 54);
    lv_drives->setGeometry(25, 45, w - 50, h - 140);
    note_->setGeometry(25, h - 93, w - 50, 38);
}

void drive_window_c::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint_top_band(painter, width());
    painter.setFont(QFont(QStringLiteral("Arial"), 12));
    draw_text_line(painter, 23, width() - 23, 30, lang_text("volume_select"));
}
