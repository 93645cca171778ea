// The live sector map of a disk being copied: a grid of cells over the
// disk, each coloured by what the rescue map says of its stretch.
#pragma once

#include "disk/sector_map.h"

#include <QColor>
#include <QWidget>

#include <vector>

class sector_map_view_c : public QWidget {
    Q_OBJECT

public:
    // Cells per row and rows of the grid.
    static constexpr int columns = 48;
    static constexpr int rows = 16;

    explicit sector_map_view_c(QWidget* parent = nullptr);

    void set_cells(std::vector<cell_state> cells);
    const std::vector<cell_state>& cells() const { return cells_; }

    static QColor colour_of(cell_state state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<cell_state> cells_;
};
