/*
 * Gives the recovery page's file table two signals and draws and handles the header above it. The
 * table reports a new current row only when the row itself changes, and turns a plain Space on a
 * valid index into a tick request that the base view never sees. The header keeps its own
 * check-all flag: a click in section 0 flips it and emits check_all, and clicks in sections 1 to 4
 * emit sort_column. paintSection draws the box from that flag and the titles from the language
 * table.
 */
#include "pages/recovery_views.h"

#include "i18n/language_table.h"
#include "pages/page_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

void MyQTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A move between columns of one row is not reported, so the preview is not asked for again.
    if (current.row() != previous.row())
        emit current_row_changed(current.row());
}

void MyQTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        emit tick_requested(currentIndex().row());
        // Returning here keeps Space from the base view, so it does not also change the selection.
        return;
    }
    QTableView::keyPressEvent(event);
}

MyHeaderView::MyHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent),
      unchecked_image(QStringLiteral(":/images/partition_search/check1.png")),
      checked_image(QStringLiteral(":/images/partition_search/check2.png"))
{
    // The style's minimum would widen the 33-pixel check column.
    setMinimumSectionSize(unchecked_image.width());
}

QSize MyHeaderView::sizeHint() const
{
    // Keeps the base width and fixes only the height.
    QSize size = QHeaderView::sizeHint();
    size.setHeight(24);
    return size;
}

void MyHeaderView::mousePressEvent(QMouseEvent* event)
{
    // Zones by section sizes from the left edge in logical order; a click
    // exactly on a border asks for nothing.
    const int s0 = sectionSize(0);
    const int c1 = s0 + sectionSize(1);
    const int c2 = c1 + sectionSize(2);
    const int c3 = c2 + sectionSize(3);
    const int c4 = c3 + sectionSize(4);
    const int x = event->position().toPoint().x();
    if (x <= s0) {
        // The flag flips before the emit, so the repaint below already shows the new box. The
        // window then sets the flag again from the real ticks.
        all_checked = !all_checked;
        emit check_all(all_checked);
    } else if (x < c1) {
        emit sort_column(1);
    } else if (c1 < x && x < c2) {
        emit sort_column(2);
    } else if (c2 < x && x < c3) {
        emit sort_column(3);
    } else if (c3 < x && x < c4) {
        emit sort_column(4);
    }
    update();
    // The base handler still runs, so the header's usual press handling goes on after the signals.
    QHeaderView::mousePressEvent(event);
}

void MyHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    painter->fillRect(rect, QColor(232, 246, 255));
    painter->setPen(QPen(QColor(211, 231, 255), 1, Qt::SolidLine));
    // The separator is drawn one pixel left of the section, which puts it on the border with the
    // previous one.
    painter->drawLine(x - 1, y, x - 1, y + h);
    painter->drawLine(x, y + h - 1, x + w, y + h - 1);
    painter->setFont(QFont(QStringLiteral("Arial"), 8));
    painter->setPen(Qt::black);
    switch (logicalIndex) {
    case 0: {
        // The box is drawn as a square with the unchecked image's width.
        const int side = unchecked_image.width();
        painter->drawPixmap(QRect(x + 10, y + 5, side, side),
                            all_checked ? checked_image : unchecked_image);
        break;
    }
    // Columns 1 and 2 start 15 pixels in, and 3 and 4 start 10 pixels in. Each stops 4 pixels
    // before the right edge, with the baseline 14 pixels below the top.
    case 1: draw_text_line(*painter, x + 15, x + w - 4, y + 14, lang_text("recovery_name")); break;
    case 2: draw_text_line(*painter, x + 15, x + w - 4, y + 14, lang_text("drive_size")); break;
    case 3: draw_text_line(*painter, x + 10, x + w - 4, y + 14, lang_text("recovery_date1")); break;
    case 4: draw_text_line(*painter, x + 10, x + w - 4, y + 14, lang_text("recovery_date2")); break;
    }
}
