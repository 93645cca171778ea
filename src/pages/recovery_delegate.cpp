/*
 * Paints each cell of the recovery file table from the whole recovery_item_s that the model hands
 * out under DisplayRole, picking what to draw by column: a tick image in column 0, then the name,
 * the size and two dates. Even rows get a light fill, and a selected row gets a blue fill drawn
 * over it. The tooltip path measures the name with the same font and cell rectangle the painting
 * uses, so it judges the name as it is actually drawn.
 */
#include "pages/recovery_delegate.h"

#include "disk/format_size.h"
#include "pages/page_style.h"
#include "pages/row_painting.h"
#include "recovery/recovery_item.h"

#include <QFontMetrics>
#include <QPainter>

#include <ctime>

namespace {

QFont cell_font()
{
    // The single font both paint and helpEvent use; if the two differed, the tooltip would measure
    // a name other than the one drawn.
    return QFont(QStringLiteral("Segoe UI Symbol"), 8);
}

// Cell texts start 10 pixels in and keep off the next column by a few.
QRect text_cell(const QRect& rect)
{
    // Example: a cell at x=100 and 80 wide gives text from x=110 to x=176.
    return rect.adjusted(10, 0, -4, 0);
}

} // namespace

QString local_date_text(int64_t seconds)
{
    // 0: the scan does not know the date (a carved file, a date never set).
    const time_t time = time_t(seconds);
    // The cast check returns empty for a value that does not fit time_t, so it is never formatted
    // as some other date.
    if (seconds == 0 || int64_t(time) != seconds)
        return {};
    tm local{};
    if (!localtime_r(&time, &local))
        return {};
    char buffer[32];
    if (strftime(buffer, sizeof buffer, "%Y-%m-%d", &local) == 0)
        return {};
    return QString::fromLatin1(buffer);
}

recovery_delegate_c::recovery_delegate_c()
    : unchecked_image(QStringLiteral(":/images/partition_search/check1.png")),
      checked_image(QStringLiteral(":/images/partition_search/check2.png"))
{
}

void recovery_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    // Any data other than a row record is drawn by the base delegate.
    if (!value.canConvert<recovery_item_s>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const recovery_item_s item = value.value<recovery_item_s>();
    const QRect& rect = option.rect;
    if (index.row() % 2 == 0)
        painter->fillRect(rect, QColor(241, 250, 255));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, QColor(81, 149, 206));
    painter->setFont(cell_font());
    const QRect cell = text_cell(rect);
    const QFontMetrics metrics = painter->fontMetrics();
    // Centres the glyphs vertically: height 30, ascent 11 and descent 3 give top + (30 + 8) / 2 =
    // top + 19.
    const int baseline = rect.top() + (rect.height() + metrics.ascent() - metrics.descent()) / 2;
    const auto draw = [&](const QString& text, Qt::TextElideMode elide) {
        draw_text_line(*painter, cell.left(), cell.left() + cell.width(), baseline, text, elide);
    };
    switch (index.column()) {
    case 0: {
        const int side = unchecked_image.width();
        // A square of the image's width, 10 pixels in from the row's top-left corner.
        painter->drawPixmap(QRect(rect.x() + 10, rect.y() + 10, side, side),
                            item.checked ? checked_image : unchecked_image);
        break;
    }
    // A long name keeps its end, where the kind of file shows.
    case 1: draw(item.name, Qt::ElideMiddle); break;
    case 2: draw(format_size(item.size), Qt::ElideRight); break;
    case 3: draw(local_date_text(item.date1), Qt::ElideRight); break;
    case 4: draw(local_date_text(item.date2), Qt::ElideRight); break;
    }
}

bool recovery_delegate_c::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const QVariant value = index.data(Qt::DisplayRole);
    // Only the name column has a custom tooltip; when show_whole_text does not handle the event,
    // the base delegate does.
    if (index.column() == 1 && value.canConvert<recovery_item_s>() &&
        show_whole_text(event, view, text_cell(option.rect), cell_font(), value.value<recovery_item_s>().name))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
