/*
 * Drawing helpers the table's delegate uses for each row: the background, the column lines, a cell
 * rectangle from column offsets, one line of cell text, and a tool tip with the whole text when it
 * does not fit in its cell.
 */
#include "pages/row_painting.h"

#include "i18n/lang_fill.h"
#include "pages/page_style.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>

void fill_row_background(QPainter& painter, const QStyleOptionViewItem& option, int row)
{
    // Even rows get a light band, and a selected row is painted over it in the selection colour.
    if (row % 2 == 0)
        painter.fillRect(option.rect, QColor(241, 250, 255));
    if (option.state & QStyle::State_Selected)
        painter.fillRect(option.rect, QColor(81, 149, 206));
}

QPen column_line_pen()
{
    return QPen(QBrush(QColor(211, 231, 255)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QRect row_cell(const QStyleOptionViewItem& option, double from, double to)
{
    const QRect& r = option.rect;
    // The offsets are counted from the row's left edge and truncated: from 33.7 to 268.2 gives
    // left + 33 and width 235.
    return QRect(r.left() + int(from), r.top(), int(to) - int(from), r.height());
}

void draw_cell_text(QPainter& painter, const QRect& cell, const QString& text, Qt::TextElideMode elide)
{
    // The baseline is 20 pixels below the cell's top.
    draw_text_line(painter, cell.left(), cell.left() + cell.width(), cell.top() + 20, text, elide);
}

bool show_whole_text(QHelpEvent* event, QAbstractItemView* view, const QRect& cell, const QFont& font,
                     const QString& text)
{
    // Only tool-tip events inside this cell are handled. False lets the caller's default handling
    // go on.
    if (event->type() != QEvent::ToolTip || !cell.contains(event->pos()))
        return false;
    // Text that fits gets no tool tip.
    if (QFontMetrics(font).horizontalAdvance(isolated(text)) <= cell.width())
        return false;
    QToolTip::showText(event->globalPos(), text, view->viewport(), cell);
    return true;
}
