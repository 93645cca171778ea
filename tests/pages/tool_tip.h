// The tool tip a delegate shows when asked over a point of a view.
#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

// What shows over `at` (viewport coordinates) in the cell of `index`; empty
// when nothing does.
inline QString tool_tip_at(QAbstractItemView& view, QAbstractItemDelegate& delegate, const QModelIndex& index,
                           const QPoint& at)
{
    QToolTip::hideText();
    QStyleOptionViewItem option;
    option.rect = view.visualRect(index);
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    delegate.helpEvent(&event, &view, option, index);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}
