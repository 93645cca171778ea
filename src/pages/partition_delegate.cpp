/*
 * Paints partition rows as five equal columns: number, file system, first and last sector, size. A
 * record with no file system, as the model puts in row 0, is painted as the header with translated
 * titles. Values that are not partition records get the default painting. helpEvent offers the
 * whole file-system name from column 1 as a tooltip.
 */
#include "pages/partition_delegate.h"

#include "disk/format_size.h"
#include "i18n/language_table.h"
#include "pages/row_painting.h"
#include "partition/partition_item.h"

#include <QPainter>

namespace {

uint64_t partition_bytes(const partition_item_s& partition)
{
    // A last sector before the first gives 0 rather than a wrapped unsigned size.
    if (partition.end_sector < partition.start_sector)
        return 0;
    // Both ends count: sectors 2048 to 4095 of 512 bytes give 2048 × 512 = 1 MiB.
    return (partition.end_sector - partition.start_sector + 1) * partition.sector_size;
}

// The five columns, each a fifth of the row.
QRect column_cell(const QStyleOptionViewItem& option, int column)
{
    // In a row 500 wide a fifth is 100, so column 2 spans from 215 to 300 less cell_margin.
    const double fifth = 0.2 * option.rect.width();
    return row_cell(option, column * fifth + 15, (column + 1) * fifth - cell_margin);
}

QFont row_font()
{
    return QFont(QStringLiteral("Verdana"), 8);
}

void paint_header(QPainter& painter, const QStyleOptionViewItem& option)
{
    painter.fillRect(option.rect, header_fill);
    painter.setFont(QFont(QStringLiteral("Verdana"), 9));
    painter.setPen(Qt::black);
    const char* const keys[] = {"partition_number", "partition_fs", "partition_ss", "partition_es", "drive_size"};
    for (int column = 0; column < 5; ++column)
        draw_cell_text(painter, column_cell(option, column), lang_text(keys[column]));
}

// Found partitions count from 0, after the header row.
void paint_partition(QPainter& painter, const QStyleOptionViewItem& option, const partition_item_s& partition,
                     int row)
{
    painter.setFont(row_font());
    painter.setPen(Qt::black);
    // Row 1 is the first found partition and is numbered 0.
    const QString texts[] = {QString::number(row - 1), partition.file_system,
                             QString::number(partition.start_sector), QString::number(partition.end_sector),
                             format_size(partition_bytes(partition))};
    for (int column = 0; column < 5; ++column)
        draw_cell_text(painter, column_cell(option, column), texts[column]);
}

} // namespace

void partition_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QVariant value = index.data();
    if (value.metaType() != QMetaType::fromType<partition_item_s>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto partition = value.value<partition_item_s>();
    painter->save();
    fill_row_background(*painter, option, index.row());
    // The empty file system marks the header record the model prepends.
    if (partition.file_system.isEmpty())
        paint_header(*painter, option);
    else
        paint_partition(*painter, option, partition, index.row());
    painter->restore();
}

QSize partition_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), row_height);
}

bool partition_delegate_c::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QVariant value = index.data();
    // Uses column 1's rectangle and the row font, the same ones its text is painted with.
    if (value.metaType() == QMetaType::fromType<partition_item_s>() &&
        show_whole_text(event, view, column_cell(option, 1), row_font(), value.value<partition_item_s>().file_system))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
