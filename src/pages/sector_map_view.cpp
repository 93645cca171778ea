/*
 * Shows a 48 by 16 grid of coloured cells, one for each cell_state handed to set_cells. set_cells
 * stores the states and asks for a repaint, and paintEvent colours each cell through colour_of.
 */
#include "pages/sector_map_view.h"

#include <QPainter>

sector_map_view_c::sector_map_view_c(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sector_map"));
    // At least ten pixels per cell: 480 by 160.
    setMinimumSize(columns * 10, rows * 10);
}

void sector_map_view_c::set_cells(std::vector<cell_state> cells)
{
    cells_ = std::move(cells);
    update();
}

QColor sector_map_view_c::colour_of(cell_state state)
{
    switch (state) {
    case cell_state::rescued:
        return QColor(76, 175, 80);
    case cell_state::not_tried:
        return QColor(205, 210, 218);
    case cell_state::bad:
        return QColor(214, 48, 49);
    case cell_state::reading:
        return QColor(33, 120, 230);
    }
    // A state that no case names yields a default, invalid QColor.
    return {};
}

// Cells fill the grid row by row in the language's direction; a cell is
// the widget's share of the grid less a one-pixel gap.
void sector_map_view_c::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double cell_width = double(width()) / columns;
    const double cell_height = double(height()) / rows;
    for (size_t i = 0; i < cells_.size(); ++i) {
        const int column = int(i % columns);
        const int x = int((layoutDirection() == Qt::RightToLeft ? columns - 1 - column : column) * cell_width);
        // The row is i / columns: cell 50 lands in row 1, column 2, and is drawn in column 45 when
        // right to left.
        const int y = int(double(i / columns) * cell_height);
        painter.fillRect(QRect(x, y, int(cell_width) - 1, int(cell_height) - 1), colour_of(cells_[i]));
    }
}
