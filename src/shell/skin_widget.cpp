/*
 * Draws a frameless, translucent window entirely by hand. A skin of stretched border pictures is
 * rebuilt whenever the size changes. Each paint copies that skin to a canvas, renders the visible
 * named children and the owned buttons onto it, and writes the result out with its alpha. Mouse
 * events move each button between state 0 (away), 1 (under the pointer) and 2 (pressed), and a
 * release runs the button's member-function action. Presses elsewhere in the title band let the
 * resize handler move the window, while page changes and scan checks go through the show_page,
 * stop_recovery and scan_running hooks.
 */
#include "shell/skin_widget.h"

#include "i18n/lang_fill.h"
#include "i18n/lang_image.h"
#include "i18n/language_table.h"
#include "i18n/settings.h"
#include "shell/help_page.h"
#include "shell/init_worker.h"
#include "shell/skin_resize_handler.h"
#include "shell/warning_box.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Everything above this line belongs to the title band.
constexpr int title_band_bottom = 100;

QString system_image(const char* name, int state)
{
    // For example, "maxButton" with state 2 gives ":/images/system/maxButton2.png".
    return QStringLiteral(":/images/system/%1%2.png").arg(QLatin1String(name)).arg(state);
}

QPoint position_of(const QMouseEvent* event)
{
    return event->position().toPoint();
}

} // namespace

QSkinWidget::QSkinWidget(QWidget* parent) : QWidget(parent)
{
    logo = QPixmap(QStringLiteral(":/images/top/logo.png"));

    // Three page buttons, each 95 by 70 at y 25, sit 103 pixels apart at x 10, 113 and 216.
    add_top_button(1, 10, &QSkinWidget::on_click_top_deleted);
    add_top_button(2, 113, &QSkinWidget::on_click_top_partition);
    add_top_button(3, 216, &QSkinWidget::on_click_top_raw);

    // The system buttons are 30 by 21 at y 1, with x offsets 30 apart. max_button is kept so that
    // its pictures and its action can be swapped later.
    add_system_button("quiButton", 1, &QSkinWidget::on_click_close);
    max_button = add_system_button("maxButton", 31, &QSkinWidget::on_click_max);
    add_system_button("minButton", 61, &QSkinWidget::on_click_min);
    add_system_button("settingButton", 91, &QSkinWidget::on_click_setting);

    build_menu();

    // The canvas is the window's whole look, shadow included, so the window
    // has neither a frame nor a background of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    // Set here, before the window is first shown, as setLayered requires.
    setLayered();
    setWindowTitle(QStringLiteral("Quenridge"));

    auto* repaint_timer = new QTimer(this);
    // qOverload selects update()'s no-argument form, and the timer then repaints the whole window
    // every 400 ms.
    connect(repaint_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    repaint_timer->start(400);

    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);

    const QPixmap top_band(QStringLiteral(":/images/system/so.png"));
    const QPixmap left_edge(QStringLiteral(":/images/system/sl.png"));
    const QPixmap right_edge(QStringLiteral(":/images/system/sr.png"));
    const QPixmap bottom_band(QStringLiteral(":/images/system/su.png"));
    // Margins equal to the border pictures keep the form's grid, and so the pages, inside the
    // drawn frame.
    setContentsMargins(left_edge.width(), top_band.height(), right_edge.width(), bottom_band.height());

    resize_handler = new QSkinWidgetResizeHandler(this);
    // Makes the first paint build the skin.
    dirty = true;
}

QSkinWidget::~QSkinWidget()
{
    // The buttons have no parent object, so this list owns them and deletes them here.
    qDeleteAll(buttons);
}

void QSkinWidget::add_top_button(int number, int x, button_c<QSkinWidget>::action_t action)
{
    auto* button = new top_button_c<QSkinWidget>;
    button->setup(lang_image::top_button(number, 1), lang_image::top_button(number, 2),
                  lang_image::top_button(number, 3), QRect(x, 25, 95, 70));
    button->action = action;
    buttons.append(button);
}

system_button_c<QSkinWidget>* QSkinWidget::add_system_button(const char* name, int x,
                                                             button_c<QSkinWidget>::action_t action)
{
    auto* button = new system_button_c<QSkinWidget>;
    button->setup(system_image(name, 1), system_image(name, 2), system_image(name, 3),
                  QRect(x, 1, 30, 21));
    button->action = action;
    buttons.append(button);
    return button;
}

void QSkinWidget::build_menu()
{
    menu = new QMenu(this);
    // The menu follows the language's direction, unlike the application, which is kept left to
    // right.
    menu->setLayoutDirection(lang_direction());
    // The languages in the order of the language file, the current one checked.
    QMenu* languages = menu->addMenu(lang_text("menu_language"));
    // A QActionGroup is exclusive by default, so checking one language unchecks the others.
    auto* choices = new QActionGroup(languages);
    for (int index = 0; index < int(lang_names.size()); ++index) {
        QAction* action = languages->addAction(lang_names[index]);
        // The stored index lets on_click_language find the entry that was chosen.
        action->setData(index);
        action->setCheckable(true);
        action->setChecked(index == lang_index);
        choices->addAction(action);
        connect(action, &QAction::triggered, this, &QSkinWidget::on_click_language);
    }
    menu->addSeparator();
    connect(menu->addAction(lang_text("menu_help")), &QAction::triggered, this,
            &QSkinWidget::on_click_help);
    menu->addSeparator();
    connect(menu->addAction(lang_text("menu_exit")), &QAction::triggered, this,
            &QSkinWidget::on_click_close);
}

// Per-pixel alpha has to be chosen before the native window exists; set then,
// it is there from the first frame on.
void QSkinWidget::setLayered()
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// Each frame starts from the skin, so nothing of an earlier frame shows
// through the translucent parts of the buttons and children.
void QSkinWidget::paintEvent(QPaintEvent*)
{
    if (dirty)
        updateStyle();
    canvas = skin;
    {
        QPainter painter(&canvas);
        compose_children(painter);
        for (const auto* button : buttons)
            button->draw(&painter, rect());
    }
    // The painting flag tells updateAlpha it is inside paintEvent, where a QPainter may open on
    // the widget. Outside paintEvent, updateAlpha only schedules a paint.
    painting = true;
    updateAlpha();
    painting = false;
}

// Each named child in child-list order, so the page raised last lands on top.
// Hidden children are left out: the layout never places a page that has not
// been shown yet, and drawing one at its unplaced geometry would cover the skin.
void QSkinWidget::compose_children(QPainter& painter)
{
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->objectName().isEmpty() || widget->isHidden())
            continue;
        // Each child is rendered into the canvas at its own position within the window.
        widget->render(&painter, widget->pos(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    }
}

void QSkinWidget::updateStyle()
{
    const QPixmap top_band(QStringLiteral(":/images/system/so.png"));
    const QPixmap left_edge(QStringLiteral(":/images/system/sl.png"));
    const QPixmap right_edge(QStringLiteral(":/images/system/sr.png"));
    const QPixmap bottom_band(QStringLiteral(":/images/system/su.png"));
    const int w = width();
    const int h = height();
    const int th = top_band.height();
    const int bh = bottom_band.height();
    const int lw = left_edge.width();
    const int rw = right_edge.width();

    // The skin covers the whole window and stays transparent wherever no picture lands.
    skin = QPixmap(w, h);
    skin.fill(Qt::transparent);
    QPainter painter(&skin);

    // The 64-pixel ends of the top band keep their shape; the middle stretches.
    painter.drawPixmap(QRect(w - 64, 0, 64, th), top_band, QRect(top_band.width() - 64, 0, 64, th));
    painter.drawPixmap(QRect(0, 0, 64, th), top_band, QRect(0, 0, 64, th));
    // For an 800-pixel-wide window, the middle of the source picture is stretched onto x 64 to
    // 736, between the two fixed 64-pixel ends.
    painter.drawPixmap(QRect(64, 0, w - 128, th), top_band, QRect(64, 0, top_band.width() - 128, th));

    // The bottom band works the same way: its middle stretches between the side widths, and its
    // corners are copied from the source's own ends.
    painter.drawPixmap(QRect(lw, h - bh, w - lw - rw, bh), bottom_band,
                       QRect(lw, 0, bottom_band.width() - lw - rw, bh));
    painter.drawPixmap(QRect(0, h - bh, lw, bh), bottom_band, QRect(0, 0, lw, bh));
    painter.drawPixmap(QRect(w - rw, h - bh, rw, bh), bottom_band,
                       QRect(bottom_band.width() - rw, 0, rw, bh));

    // The side edges fill the height between the two bands and are stretched vertically.
    painter.drawPixmap(QRect(w - rw, th, rw, h - th - bh), right_edge);
    painter.drawPixmap(QRect(0, th, lw, h - bh - th), left_edge);

    // The logo is placed with its left edge 120 pixels from the right side, at y 24.
    painter.drawPixmap(w - 120, 24, logo);

    painter.setFont(QFont(QStringLiteral("Comic Sans MS")));
    painter.setPen(Qt::white);
    // The window title is drawn in white with its baseline at y 20, top left, so changing it needs
    // a new skin.
    painter.drawText(10, 20, windowTitle());

    dirty = false;
}

// The canvas is the window's content: copied with its alpha, not blended.
void QSkinWidget::updateAlpha()
{
    if (!painting) {
        update();
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, canvas);
}

void QSkinWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = position_of(event);
    // Presses below y 100 never move the window and never reach the buttons.
    if (position.y() > title_band_bottom) {
        resize_handler->set_move_allowed(false);
        return;
    }
    // Any press on a button leaves moving turned off. Only a press in the title band away from
    // every button lets the resize handler move the window.
    bool button_hit = false;
    for (auto* button : buttons) {
        if (!button->hit(position, rect()))
            continue;
        resize_handler->set_move_allowed(false);
        // A button not yet pressed is set to 2 and the loop stops there. One already pressed only
        // lets the loop continue.
        if (button->state != 2) {
            button->state = 2;
            update();
            return;
        }
        button_hit = true;
    }
    resize_handler->set_move_allowed(!button_hit);
}

void QSkinWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = position_of(event);
    for (auto* button : buttons) {
        // Release acts on the first button under the pointer whose state is not 1. After a press
        // set it to 2, the release sets it back to 1 and runs its action; a button that was only
        // hovered is skipped.
        if (!button->hit(position, rect()) || button->state == 1)
            continue;
        button->state = 1;
        update();
        if (button->action)
            (this->*(button->action))();
        event->accept();
        return;
    }
}

void QSkinWidget::mouseMoveEvent(QMouseEvent* event)
{
    follow_pointer(position_of(event));
}

// Moves over a child reach the window only as hover moves, and the pointer
// leaving it only as a hover leave; both end a button's hover too.
bool QSkinWidget::event(QEvent* event)
{
    if (event->type() == QEvent::HoverMove)
        follow_pointer(mapFromGlobal(static_cast<QHoverEvent*>(event)->globalPosition()).toPoint());
    else if (event->type() == QEvent::HoverLeave)
        reset_buttons();
    return QWidget::event(event);
}

// At most one button changes its look per move.
void QSkinWidget::follow_pointer(const QPoint& position)
{
    // When the pointer moves straight from one button onto another, the first move updates
    // whichever comes first in the list. The next move updates the other, so it takes two moves to
    // settle both.
    for (auto* button : buttons) {
        const bool hit = button->hit(position, rect());
        if (hit && button->state == 0) {
            button->state = 1;
            update();
            return;
        }
        if (!hit && button->state != 0) {
            button->state = 0;
            update();
            return;
        }
    }
}

void QSkinWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint position = position_of(event);
    // Double-clicking the title band away from every button runs max_button's current action,
    // maximize or restore. That keeps the button's pictures in step with the window.
    if (position.y() > title_band_bottom)
        return;
    for (const auto* button : buttons)
        if (button->hit(position, rect()))
            return;
    (this->*(max_button->action))();
}

void QSkinWidget::resizeEvent(QResizeEvent*)
{
    // Only marks the skin as stale; the next paint rebuilds it at the new size.
    dirty = true;
}

void QSkinWidget::closeEvent(QCloseEvent*)
{
    // The event stays accepted, so every close, whichever way it came, both emits aboutToClose and
    // goes ahead.
    emit aboutToClose();
}

void QSkinWidget::toggle_maximized()
{
    // normal_size true means the window is not maximized. Its geometry is saved, then it takes the
    // primary screen's available area, which leaves out the areas the desktop reserves.
    if (normal_size) {
        saved_geometry = geometry();
        setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    } else {
        setGeometry(saved_geometry);
    }
    normal_size = !normal_size;
}

void QSkinWidget::on_click_max()
{
    // The restore pictures and action are swapped in before toggling, so the next click or
    // double-click undoes this.
    max_button->set_images(system_image("resumeButton", 1), system_image("resumeButton", 2),
                           system_image("resumeButton", 3));
    max_button->action = &QSkinWidget::on_click_restore;
    toggle_maximized();
}

void QSkinWidget::on_click_restore()
{
    max_button->set_images(system_image("maxButton", 1), system_image("maxButton", 2),
                           system_image("maxButton", 3));
    max_button->action = &QSkinWidget::on_click_max;
    toggle_maximized();
}

void QSkinWidget::reset_buttons()
{
    for (auto* button : buttons) {
        if (button->state != 0) {
            button->state = 0;
            update();
        }
    }
}

void QSkinWidget::on_click_min()
{
    // Every button goes back to state 0 before the window is minimized.
    reset_buttons();
    showMinimized();
}

void QSkinWidget::on_click_setting()
{
    // The menu opens at the pointer's screen position, and exec blocks until it closes.
    menu->exec(QCursor::pos());
}

// The title-bar page buttons leave the page only after start-up and, while a
// file scan runs, unless the user says No.
bool QSkinWidget::may_leave_page()
{
    // The same start-up test the main window makes before its own page moves.
    if (!init_done.load(std::memory_order_acquire)) {
        warning_box(this, "startup_warning");
        return false;
    }
    if (scan_running() && warning_box(this, "back_warning", warning_buttons::yes_no) == QMessageBox::No)
        return false;
    return true;
}

void QSkinWidget::on_click_top_deleted()
{
    if (!may_leave_page())
        return;
    // Both this button and the raw one show page 1, the volume page; they differ only in
    // raw_scan_mode, which the volume page's Scan passes to the scan.
    raw_scan_mode = false;
    stop_recovery();
    show_page(1);
}

void QSkinWidget::on_click_top_partition()
{
    if (!may_leave_page())
        return;
    // Page 2 is the drive page. raw_scan_mode is left as it was.
    stop_recovery();
    show_page(2);
}

void QSkinWidget::on_click_top_raw()
{
    if (!may_leave_page())
        return;
    raw_scan_mode = true;
    stop_recovery();
    show_page(1);
}

void QSkinWidget::on_click_language()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int index = action->data().toInt();
    // Picking the current language, or an index out of range, changes nothing.
    if (index == lang_index || index < 0 || index >= lang_names.size())
        return;
    language = lang_names[index];
    // Only the saved setting and the checked index change here; the texts already shown are not
    // reloaded.
    lang_index = index;
    save_settings();
    warning_box(this, "language_warning");
}

void QSkinWidget::on_click_help()
{
    const QUrl page = help_page_url();
    // If nothing could open the page, the warning names the help file's local path.
    if (!open_url(page))
        warning_text_box(this, lang_fill("help_unavailable", page.toLocalFile()));
}

// Quitting while a file scan runs needs a Yes; any other answer stays.
void QSkinWidget::on_click_close()
{
    if (scan_running() && warning_box(this, "quit_warning", warning_buttons::yes_no) != QMessageBox::Yes)
        return;
    // close() leads to closeEvent, which emits aboutToClose.
    close();
}
