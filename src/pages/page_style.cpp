/*
 * Builds the pages' shared look: a palette, style sheets for image and text buttons, the tiled top
 * band, a hidden note label, and one-line text drawing. draw_text_line elides a text to its room,
 * lays it out in the language's direction and tells any cut text to an observer kept in a
 * function-local static that set_cut_text_observer replaces. The helpers only set properties on
 * widgets they are given or create; none keeps a pointer to them.
 */
#include "pages/page_style.h"

#include "i18n/lang_fill.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextOption>

#include <algorithm>

QPalette page_palette()
{
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor grey(127, 127, 127);
    QPalette palette;
    // Every colour group gets the same colours, so a window losing focus does not change its look.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light,
                          QPalette::Midlight, QPalette::BrightText, QPalette::AlternateBase})
            palette.setColor(group, role, white);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                          QPalette::ToolTipText, QPalette::Shadow})
            palette.setColor(group, role, black);
        palette.setColor(group, QPalette::Dark, grey);
        palette.setColor(group, QPalette::Mid, QColor(170, 170, 170));
        palette.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 220));
    }
    // After the loop, so these three roles turn grey only in the disabled group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, grey);
    return palette;
}

void style_text_button(QPushButton* button, const QColor& text)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, text);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, text);
    // Disabled text is grey whatever colour the caller chose.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    button->setPalette(palette);

    QFont font(QStringLiteral("Arial"), 11);
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{ border-image: url(:/images/partition_search/btn_wai_1.png); }\n"
        "QPushButton:hover{ border-image: url(:/images/partition_search/btn_wai_2.png);}\n"
        "QPushButton:pressed{  border-image: url(:/images/partition_search/btn_wai_3.png);}"));
}

const char* const list_view_style =
    "QListView  {\n    border-style: none;\n    border: 1px solid #8bb8fe;\n }\n";

QString image_button_style(const QString& normal, const QString& hover, const QString& pressed)
{
    // A colon is put before each path, so "/images/a.png" becomes the resource path
    // ":/images/a.png"; the paths pass through the local 8-bit encoding.
    return QString::asprintf("QPushButton{ border-image: url(:%s); }"
                             "QPushButton:hover{ border-image: url(:%s);}"
                             "QPushButton:pressed{  border-image: url(:%s);}",
                             normal.toLocal8Bit().constData(), hover.toLocal8Bit().constData(),
                             pressed.toLocal8Bit().constData());
}

void paint_top_band(QPainter& painter, int width)
{
    const QPixmap band(QStringLiteral(":/images/background/bai.png"));
    // A pixmap brush repeats the image across the width, one image tall.
    painter.fillRect(QRect(0, 0, width, band.height()), QBrush(band));
}

QPushButton* make_text_button(QWidget* form, const char* name, const char* text,
                              const QRect& geometry, const QColor& text_colour)
{
    auto* button = new QPushButton(QString::fromUtf8(text), form);
    button->setObjectName(name);
    button->setGeometry(geometry);
    style_text_button(button, text_colour);
    return button;
}

namespace {

std::function<void(const QString&)>& cut_text_observer()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

} // namespace

void set_cut_text_observer(std::function<void(const QString& text)> observer)
{
    cut_text_observer() = std::move(observer);
}

void draw_text_line(QPainter& painter, int left, int right, int baseline, const QString& text,
                    Qt::TextElideMode elide)
{
    const QFontMetrics metrics = painter.fontMetrics();
    // A right edge left of the left edge gives a zero width rather than a negative one.
    const int width = std::max(right - left, 0);
    const QString whole = isolated(text);
    // Elided from the isolated text, so the comparison below compares like with like.
    const QString shown = metrics.elidedText(whole, elide, width);
    // Leading alignment is the right edge in a right-to-left text.
    QTextOption option(Qt::AlignLeading | Qt::AlignTop);
    option.setTextDirection(lang_direction());
    option.setWrapMode(QTextOption::NoWrap);
    // The box's top is the baseline less the ascent: with an ascent of 11 and a baseline of 40 the
    // box starts at 29, putting the text's baseline at 40.
    painter.drawText(QRectF(left, baseline - metrics.ascent(), width, metrics.height()), shown, option);
    // The observer gets the caller's text, not the isolated or cut one.
    if (shown != whole && cut_text_observer())
        cut_text_observer()(text);
}

QLabel* make_note_label(QWidget* page, const QFont& font)
{
    auto* note = new QLabel(page);
    note->setObjectName(QStringLiteral("lbl_note"));
    note->setWordWrap(true);
    note->setFont(font);
    // Leading turns to the right edge when the page's layout direction is right to left.
    note->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    note->hide();
    return note;
}
