// Looks the pages share: their palette, their text buttons, the list frame
// and the tiled band along the top.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <Qt>

#include <functional>

class QFont;
class QLabel;
class QPainter;
class QPushButton;
class QRect;
class QWidget;

// White backgrounds, black texts, grey for the disabled ones.
QPalette page_palette();

// Bold Arial 11 on the "btn_wai" images, with `text` as its text colour
// (grey when disabled).
void style_text_button(QPushButton* button, const QColor& text);
// A text button of a form, named, placed and styled as above.
QPushButton* make_text_button(QWidget* form, const char* name, const char* text,
                              const QRect& geometry, const QColor& text_colour);

// The thin blue frame of every page list.
extern const char* const list_view_style;

// An image button's style sheet from its normal, hover and pressed image
// paths, each given without the leading colon.
QString image_button_style(const QString& normal, const QString& hover, const QString& pressed);

// A hidden, word-wrapped label on `page` for what a page says about a list
// that shows nothing: an empty list, a disk it cannot read.
QLabel* make_note_label(QWidget* page, const QFont& font);

// Tiles ":/images/background/bai.png" along the top of a page `width` wide.
void paint_top_band(QPainter& painter, int width);

// Draws `text` on one line between `left` and `right` with its baseline at
// `baseline`, in the language's direction (so from the right edge in
// Arabic), the text itself isolated so a name or a number keeps its own
// order. A text too wide gives way at `elide`.
void draw_text_line(QPainter& painter, int left, int right, int baseline, const QString& text,
                    Qt::TextElideMode elide = Qt::ElideRight);

// Told of each text draw_text_line had to cut; lets the tests see a
// language's text that does not fit its place.
void set_cut_text_observer(std::function<void(const QString& text)> observer);
