// What the list delegates paint alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QRect>
#include <QString>
#include <Qt>

class QAbstractItemView;
class QHelpEvent;
class QPainter;
class QStyleOptionViewItem;

// Every list row is this tall.
constexpr int row_height = 30;

// The stripe of even rows, then the selection over it.
void fill_row_background(QPainter& painter, const QStyleOptionViewItem& option, int row);

// The light blue of the column-header row and of the column lines.
inline const QColor header_fill(232, 246, 255);
QPen column_line_pen();

// The part of a row from `from` to `to` pixels right of its left edge,
// truncated to whole pixels.
QRect row_cell(const QStyleOptionViewItem& option, double from, double to);
// Where a cell's text ends before the column line that closes it.
constexpr int cell_margin = 10;

// A cell's text, with its baseline 20 pixels below the row's top, from the
// cell's leading edge; a text too wide gives way at `elide`.
void draw_cell_text(QPainter& painter, const QRect& cell, const QString& text,
                    Qt::TextElideMode elide = Qt::ElideRight);

// For a tool-tip request over `cell` whose text shows only in part: shows the
// whole text and returns true.
bool show_whole_text(QHelpEvent* event, QAbstractItemView* view, const QRect& cell, const QFont& font,
                     const QString& text);
