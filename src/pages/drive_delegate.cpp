/*
 * Paints the rows of the drive list. A drive_item_s without geometry is drawn as the column
 * header; any other drive is drawn with its described path, formatted size and disk number. A
 * value that is not a drive_item_s is left to the default delegate. The three cell functions place
 * columns at fixed shares of the row width, and the header's dividing lines use the same shares.
 * Because painting and tooltips call the same name_cell and disk_font, they agree on where the
 * name lies and how wide it measures.
 */
#include "pages/drive_delegate.h"

#include "disk/drive_list.h"
#include "disk/format_size.h"
#include "i18n/language_table.h"
#include "pages/row_painting.h"

#include <QPainter>

namespace {

// The three columns, closed by the lines at a half and at 85 % of the row.
QRect name_cell(const QStyleOptionViewItem& option)
{
    // On a 400-px row, the name cell is bounded by 60 and 200 less cell_margin.
    return row_cell(option, 60, 0.5 * option.rect.width() - cell_margin);
}

QRect size_cell(const QStyleOptionViewItem& option)
{
    const int w = option.rect.width();
    // On a 400-px row, the size cell is bounded by 270 and 340 less cell_margin.
    return row_cell(option, 0.5 * w + 70, 0.85 * w - cell_margin);
}

QRect number_cell(const QStyleOptionViewItem& option)
{
    const int w = option.rect.width();
    return row_cell(option, 0.85 * w + 15, w - cell_margin);
}

QFont disk_font()
{
    // The same font serves painting and the tooltip check, so the text is measured alike in both.
    return QFont(QStringLiteral("Verdana"), 8);
}

void paint_header(QPainter& painter, const QStyleOptionViewItem& option)
{
    const QRect& r = option.rect;
    const int w = r.width();
    painter.fillRect(r, header_fill);
    painter.setPen(column_line_pen());
    for (double share : {0.5, 0.85}) {
        // The dividers sit at the same shares where the name and size cells end.
        const int x = r.left() + int(share * w);
        painter.drawLine(x, 0, x, r.top() + r.height());
    }
    painter.setFont(QFont(QStringLiteral("Verdana"), 10));
    painter.setPen(Qt::black);
    draw_cell_text(painter, name_cell(option), lang_text("drive_physical_drives"));
    draw_cell_text(painter, size_cell(option), lang_text("drive_size"));
    draw_cell_text(painter, number_cell(option), lang_text("drive_number"));
}

void paint_disk(QPainter& painter, const QStyleOptionViewItem& option, const drive_item_s& drive)
{
    painter.setFont(disk_font());
    painter.setPen(Qt::black);
    // A long description gives way in its middle, so the disk's path and
    // size stay readable.
    draw_cell_text(painter, name_cell(option), described_path(drive), Qt::ElideMiddle);
    draw_cell_text(painter, size_cell(option), format_size(drive.size));
    draw_cell_text(painter, number_cell(option), QString::number(disk_number(drive)));
}

} // namespace

void drive_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const QVariant value = index.data();
    // Rows holding anything but a drive_item_s are painted by the base delegate.
    if (value.metaType() != QMetaType::fromType<drive_item_s>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto drive = value.value<drive_item_s>();
    // save and restore keep the font and pen set below from leaking into later painting.
    painter->save();
    fill_row_background(*painter, option, index.row());
    // A drive with no geometry marks the header row.
    if (!drive.geometry)
        paint_header(*painter, option);
    else
        paint_disk(*painter, option, drive);
    painter->restore();
}

QSize drive_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every row has the same fixed height and spans the view's width.
    return QSize(option.rect.width(), row_height);
}

bool drive_delegate_c::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    const QVariant value = index.data();
    if (value.metaType() == QMetaType::fromType<drive_item_s>()) {
        const auto drive = value.value<drive_item_s>();
        // Only disk rows get the full description as a tooltip; returning true marks the event
        // handled.
        if (drive.geometry && show_whole_text(event, view, name_cell(option), disk_font(), described_path(drive)))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
