/*
 * Builds the volume-selection page: a list view painted by volume_delegate_c, three buttons, and a
 * note label under the list. Button clicks and the list's double click are passed on to the owner.
 * set_volume_list and refresh_volumes both go through show_list, which installs a fresh model and
 * fills the note. resizeEvent places every child by hand from the window's size.
 */
#include "pages/volume_window.h"

#include "i18n/lang_fill.h"
#include "pages/model_swap.h"
#include "pages/page_style.h"
#include "pages/volume_delegate.h"
#include "pages/volume_model.h"
#include "shell/warning_box.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>

volume_window_c::volume_window_c(page_owner* owner) : QWidget(nullptr), owner_(owner)
{
    setupUi(this);
    // The delegate is parented to the view, which deletes it along with itself.
    lv_volumes->setItemDelegate(new volume_delegate_c(lv_volumes));
    lv_volumes->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    const std::pair<QPushButton*, const char*> buttons[] = {
        {btn_back, "btn_back"}, {btn_refresh, "btn_refresh"}, {btn_scan, "btn_scan"}};
    for (const auto& [button, key] : buttons) {
        button->resize(100, 30);
        button->setText(lang_text(key));
    }

    connect(btn_scan, &QPushButton::clicked, this, [this] { owner_->on_click_volume_scan(); });
    connect(this, &volume_window_c::start_scan, this, [this] { owner_->on_click_volume_scan(); });
    connect(btn_back, &QPushButton::clicked, this, [this] { owner_->on_click_volume_back(); });
    connect(btn_refresh, &QPushButton::clicked, this, [this] { owner_->on_click_volume_refresh(); });
    connect(lv_volumes, &QListView::doubleClicked, this, &volume_window_c::on_double_clicked);

    note_ = make_note_label(this, QFont(QStringLiteral("Arial"), 9));
}

QString volume_window_c::heading() const
{
    return lang_text(owner_->deep_scan_mode() ? "volume_select_deep" : "volume_select_deleted");
}

void volume_window_c::on_double_clicked(const QModelIndex&)
{
    emit start_scan();
}

void volume_window_c::set_volume_list(QList<volume_item_s>& list)
{
    show_list(list);
}

void volume_window_c::refresh_volumes()
{
    enumerate_volumes();
    show_list(volume_list());
}

std::optional<volume_item_s> volume_window_c::current_volume()
{
    const QModelIndex current = lv_volumes->currentIndex();
    if (!current.isValid()) {
        warning_box(this, "scan_nosel_warning");
        return std::nullopt;
    }
    // A row holding something other than a volume_item_s gives a default-constructed record here.
    return current.data().value<volume_item_s>();
}

void volume_window_c::show_list(QList<volume_item_s>& list)
{
    swap_model(*lv_volumes, new volume_model_c(list, this));
    // An empty list says so, and a disk left out because it cannot be read
    // says why.
    QStringList notes;
    // One row or fewer counts as empty, because the list's first entry is the column-header row.
    if (list.size() <= 1)
        notes << lang_text("volume_none_found");
    for (const QString& refusal : volume_list_refusals())
        notes << lang_fill("disk_unreadable", refusal);
    note_->setText(notes.join(QLatin1Char('\n')));
    note_->setVisible(!notes.isEmpty());
}

void volume_window_c::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // The buttons stand 54 pixels above the bottom; on an 800-wide window, refresh starts at x 350
    // (400 less half of its 100 pixels) and scan at 525.
    btn_back->move(175, h - 54);
    btn_refresh->move(w / 2 - 50, h - 54);
    btn_scan->move(w - 275, h - 54);
    lv_volumes->setGeometry(25, 45, w - 50, h - 140);
    // The note fills the gap between the list's bottom (h − 95) and the buttons (h − 54).
    note_->setGeometry(25, h - 93, w - 50, 38);
}

void volume_window_c::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint_top_band(painter, width());
    painter.setFont(QFont(QStringLiteral("Arial"), 12));
    draw_text_line(painter, 23, width() - 23, 30, heading());
}
