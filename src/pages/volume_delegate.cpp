#include "pages/volume_delegate.h"

#include "disk/format_size.h"
#include "disk/volume_list.h"
#include "i18n/lang_fill.h"
#include "pages/row_painting.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// Where the column lines stand, as shares of the row: after the name, and
// before the file system, which leaves room for "Système de fichiers" and
// the free space of a terabyte volume in every language.
constexpr double name_share = 0.32;
constexpr double file_system_share = 0.8;

void draw_column_lines(QPainter& painter, const QRect& r, int top)
{
    painter.setPen(column_line_pen());
    for (double share : {name_share, file_system_share}) {
        const int x = r.left() + int(share * r.width());
        painter.drawLine(x, top, x, r.top() + r.height());
    }
}

// The name column, closed by the line at 32 % of the row, so a long name
// never reaches the free-space bar beyond it.
QRect title_cell(const QStyleOptionViewItem& option)
{
    return row_cell(option, 45, name_share * option.rect.width() - cell_margin);
}

QRect file_system_cell(const QStyleOptionViewItem& option, int from)
{
    const int w = option.rect.width();
    return row_cell(option, file_system_share * w + from, w - cell_margin);
}

int bar_width(const QStyleOptionViewItem& option)
{
    return int(0.48 * option.rect.width() - 190);
}

QFont volume_font()
{
    return QFont(QStringLiteral("Arial"), 8);
}

void paint_header(QPainter& painter, const QStyleOptionViewItem& option)
{
    painter.fillRect(option.rect, header_fill);
    draw_column_lines(painter, option.rect, 0);
    const int w = option.rect.width();
    painter.setFont(QFont(QStringLiteral("Arial"), 10));
    painter.setPen(Qt::black);
    draw_cell_text(painter, row_cell(option, 60, name_share * w - cell_margin), lang_text("volume_logical_drives"));
    draw_cell_text(painter, row_cell(option, name_share * w + 165, file_system_share * w - cell_margin),
                   lang_text("drive_size"));
    draw_cell_text(painter, file_system_cell(option, 10), lang_text("partition_fs"));
}

// The path isolated, so its slashes stay in place after an Arabic name.
QString volume_title(const volume_item_s& volume)
{
    const QString name = volume.label.isEmpty() ? lang_text("local_disk") : volume.label;
    QString path = volume.mount_path;
    if (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return name + QStringLiteral(" (") + isolated(path) + QStringLiteral(")");
}

// The used share of the volume, red when little room is left.
void fill_usage_bar(QPainter& painter, const QRect& r, const volume_item_s& volume, int bar_width)
{
    if (volume.total_bytes == 0)
        return;
    const float free_share = std::clamp(float(double(volume.free_bytes) / double(volume.total_bytes)), 0.0f, 1.0f);
    const QPixmap red(QStringLiteral(":/images/partition_search/red.png"));
    const QPixmap fill = free_share <= 0.2f ? red : QPixmap(QStringLiteral(":/images/partition_search/green.png"));
    const int y = r.top();
    const int width = int((1 - free_share) * bar_width - 2);
    if (width <= 0)
        return;
    painter.setBrushOrigin(0, y + 6);
    painter.fillRect(QRect(r.left() + int(name_share * r.width()) + 11, y + 6, width, red.height() + 1), QBrush(fill));
}

void paint_volume(QPainter& painter, const QStyleOptionViewItem& option, const volume_item_s& volume)
{
    const QRect& r = option.rect;
    const int w = r.width();
    const int y = r.top();
    draw_column_lines(painter, r, y);
    painter.drawPixmap(r.left() + 20, y + 5, QPixmap(QStringLiteral(":/images/partition_search/drives.png")));

    painter.setFont(volume_font());
    painter.setPen(Qt::black);
    // The label and the end of the mount path matter most.
    draw_cell_text(painter, title_cell(option), volume_title(volume), Qt::ElideMiddle);

    const int bar = bar_width(option);
    painter.setPen(QColor(139, 184, 241));
    painter.drawRect(r.left() + int(name_share * w) + 10, y + 5, bar, 20);

    painter.setPen(Qt::black);
    // A volume whose file system tells no sizes shows the size a scan covers.
    const QString sizes = volume.total_bytes == 0
                              ? format_size(scanned_length(volume))
                              : lang_fill("recovery_free", format_size(volume.free_bytes),
                                          format_size(volume.total_bytes));
    draw_cell_text(painter, row_cell(option, int(name_share * w) + bar + 20, file_system_share * w - cell_margin),
                   sizes);
    draw_cell_text(painter, file_system_cell(option, 20), volume.file_system);

    fill_usage_bar(painter, r, volume, bar);
}

} // namespace

void volume_delegate_c::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const QVariant value = index.data();
    if (value.metaType() != QMetaType::fromType<volume_item_s>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto volume = value.value<volume_item_s>();
    painter->save();
    fill_row_background(*painter, option, index.row());
    if (volume.mount_path.isEmpty())
        paint_header(*painter, option);
    else
        paint_volume(*painter, option, volume);
    painter->restore();
}

QSize volume_delegate_c::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), row_height);
}

bool volume_delegate_c::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const QVariant value = index.data();
    if (value.metaType() == QMetaType::fromType<volume_item_s>()) {
        const auto volume = value.value<volume_item_s>();
        if (!volume.mount_path.isEmpty() &&
            show_whole_text(event, view, title_cell(option), volume_font(), volume_title(volume)))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
