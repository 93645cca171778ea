/*
 * Drives a frameless skinned window through synthetic mouse events and grabs, checking its
 * margins, title-button hit rectangles and images, dragging, edge resizing, hover and press
 * states, maximize and minimize, page-switch and close questions, the popup menu's language and
 * help entries, and how children are composed. skin_probe records the window's calls to show_page
 * and stop_recovery and lets a test choose what scan_running reports. The fixture gives the whole
 * suite one scratch folder as its working and config directory and loads settings once. Before
 * each test it resets the language globals and shows a fresh 800×600 window at 40,30.
 */
#include "shell_fixture.h"

#include "i18n/settings.h"
#include "shell/help_page.h"
#include "shell/init_worker.h"
#include "shell/skin_widget.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace shell_test;

namespace {

// The skin with the main window's side of the contract recorded.
class skin_probe : public QSkinWidget {
public:
    // Each page the window asks for is appended, so a test can compare the whole sequence.
    void show_page(int index) override { pages.push_back(index); }
    // Counted so a test can check that recovery stops once per page change.
    void stop_recovery() override { ++stops; }
    // Set by a test to decide whether the window sees a scan in progress.
    bool scan_running() const override { return busy; }

    std::vector<int> pages;
    int stops = 0;
    bool busy = false;
};

// Positions in title_buttons(), indexed directly by the tests, so this order must match the
// window's list.
enum button_index { top1, top2, top3, close_button, max_button, min_button, setting_button };

// Both sides of every image comparison go through this one format, because QImage equality also
// compares formats.
QImage image_of(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class skinned_window : public testing::Test {
protected:
    // The scratch folder becomes both the working directory and XDG_CONFIG_HOME before
    // load_settings runs. Relative settings files, such as the INI file the language test reads,
    // therefore land in the folder.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<test_support::scratch_dir>();
        std::filesystem::current_path(folder->path());
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder->path().string()));
        load_settings();
    }
    static void TearDownTestSuite() { folder.reset(); }

    // init_done true marks start-up as finished, which the page buttons check. The three languages
    // and menu texts are what the menu tests expect. The window is exposed before any grab or
    // mouse event reaches it.
    void SetUp() override
    {
        init_done = true;
        lang_names = {QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Français")};
        lang_index = 0;
        lang_text("menu_language") = QStringLiteral("Language");
        lang_text("menu_help") = QStringLiteral("Help");
        lang_text("menu_exit") = QStringLiteral("Exit");
        window = std::make_unique<skin_probe>();
        window->setGeometry(40, 30, 800, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Restores the default opener, so a lambda capturing a test's locals never outlives them.
    void TearDown() override { set_url_opener({}); }

    button_c<QSkinWidget>* button(int index) { return window->title_buttons()[index]; }

    static std::unique_ptr<test_support::scratch_dir> folder;
    std::unique_ptr<skin_probe> window;
};

std::unique_ptr<test_support::scratch_dir> skinned_window::folder;

TEST_F(skinned_window, content_lies_inside_the_skin_edges)
{
    // Child content keeps off the 3-pixel sides, the 100-pixel title band and the 4-pixel bottom
    // edge.
    EXPECT_EQ(window->contentsMargins(), QMargins(3, 100, 3, 4));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quenridge"));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
}

// The first button hit, by its place in the list; -1 for none.
TEST_F(skinned_window, buttons_are_hit_inside_their_inclusive_rectangles)
{
    struct row {
        int width;
        QPoint point;
        int button;
    };
    // Rectangles include both corners. In an 800-wide window close spans x 769–798 and y 1–21, and
    // each further control lies 30 pixels to the left. The controls follow the right edge, so at
    // width 1000 close starts at 969. Page buttons span y 25–94 and start at x 10, 113 and 216,
    // each 95 wide.
    const row rows[] = {
        {800, {769, 1}, close_button},  {800, {798, 21}, close_button}, {800, {799, 1}, -1},
        {800, {769, 22}, -1},           {800, {768, 1}, max_button},    {800, {739, 10}, max_button},
        {800, {738, 10}, min_button},   {800, {709, 10}, min_button},   {800, {708, 10}, setting_button},
        {800, {679, 10}, setting_button}, {800, {678, 10}, -1},         {800, {769, 0}, -1},
        {1000, {969, 1}, close_button}, {1000, {879, 21}, setting_button}, {1000, {769, 1}, -1},
        {800, {10, 25}, top1},          {800, {104, 94}, top1},         {800, {105, 60}, -1},
        {800, {113, 25}, top2},         {800, {216, 60}, top3},         {800, {310, 94}, top3},
        {800, {311, 60}, -1},           {800, {50, 24}, -1},            {800, {50, 95}, -1},
    };
    for (const row& r : rows) {
        const QRect window_rect(0, 0, r.width, 600);
        int found = -1;
        // The search stops at the first hit, so an overlap would report the earlier button; found
        // stays -1 when no button claims the point.
        for (int i = 0; i < window->title_buttons().size() && found < 0; ++i)
            if (button(i)->hit(r.point, window_rect))
                found = i;
        EXPECT_EQ(found, r.button) << r.width << " wide, at " << r.point.x() << "," << r.point.y();
    }
}

// Where each button's image lies in a window 800 pixels wide.
const struct {
    int button;
    QPoint corner;
} button_places[] = {{close_button, {769, 1}}, {max_button, {739, 1}},  {min_button, {709, 1}},
                     {setting_button, {679, 1}}, {top1, {10, 25}}, {top2, {113, 25}}, {top3, {216, 25}}};

TEST_F(skinned_window, buttons_draw_their_image_at_their_place)
{
    // Each button draws alone onto a transparent canvas, so the region at its corner must equal
    // its resting image pixmaps[0] exactly.
    for (const auto& r : button_places) {
        QPixmap target(800, 600);
        target.fill(Qt::transparent);
        {
            // The painter is scoped so it has finished before the pixmap is converted to an image.
            QPainter painter(&target);
            button(r.button)->draw(&painter, QRect(0, 0, 800, 600));
        }
        const QImage drawn = image_of(target).copy(QRect(r.corner, button(r.button)->pixmaps[0].size()));
        EXPECT_FALSE(button(r.button)->pixmaps[0].isNull()) << r.button;
        EXPECT_EQ(drawn, image_of(button(r.button)->pixmaps[0])) << r.button;
    }
}

// A button's image over the top band, which a window 800 pixels wide shows unstretched.
QImage button_on_skin(const button_c<QSkinWidget>* button, QPoint corner)
{
    const QPixmap& normal = button->pixmaps[0];
    // At width 800 the band image is drawn unscaled from the origin, so the skin under a button is
    // a plain crop of it; the button image is then blended on top.
    QImage expected = image_of(QPixmap(":/images/system/so.png")).copy(QRect(corner, normal.size()));
    QPainter painter(&expected);
    painter.drawPixmap(0, 0, normal);
    return expected;
}

QImage button_area(const QImage& frame, const button_c<QSkinWidget>* button, QPoint corner)
{
    return frame.copy(QRect(corner, button->pixmaps[0].size()));
}

// Neither the event loop nor any timer runs between show() and this frame.
TEST_F(skinned_window, the_first_frame_shows_the_buttons_on_the_skin)
{
    // A new window is grabbed straight after show(), before any timer-driven repaint, yet its
    // buttons must already sit composed on the skin.
    skin_probe fresh;
    fresh.setGeometry(40, 30, 800, 600);
    fresh.show();
    const QImage first = image_of(fresh.grab());
    for (const auto& r : button_places) {
        const auto* b = fresh.title_buttons()[r.button];
        EXPECT_EQ(button_area(first, b, r.corner), button_on_skin(b, r.corner)) << r.button;
    }
}

// The window repaints every 400 ms and on every change of a button; each
// frame shows a button as it is now, however many frames came before.
TEST_F(skinned_window, frames_do_not_pile_up_on_the_buttons)
{
    QTest::qWait(20); // past the window's start-up timers
    // The idle look, which any button back in state 0 must match again.
    const QImage first = image_of(window->grab());
    const QPoint origin = window->pos();
    const struct {
        QEvent::Type type;
        QPoint at;
        Qt::MouseButtons held;
    } steps[] = {
        {QEvent::MouseMove, {50, 60}, Qt::NoButton},             // hover the first page button
        {QEvent::MouseButtonPress, {50, 60}, Qt::LeftButton},    // press it
        {QEvent::MouseMove, {50, 200}, Qt::LeftButton},          // leave it pressed
        {QEvent::MouseButtonRelease, {50, 200}, Qt::NoButton},
        {QEvent::MouseMove, {780, 10}, Qt::NoButton},            // hover close
        {QEvent::MouseMove, {400, 60}, Qt::NoButton},            // and leave
        {QEvent::MouseMove, {720, 10}, Qt::NoButton},            // minimize
        {QEvent::MouseButtonPress, {720, 10}, Qt::LeftButton},
        {QEvent::MouseButtonRelease, {720, 10}, Qt::NoButton},
    };
    for (const auto& step : steps) {
        // Moves change no button, while presses and releases change the left one; held gives the
        // buttons down after the event.
        const Qt::MouseButton changed = step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        send_mouse(window.get(), step.type, step.at, changed, step.held, origin + step.at);
        // The frame right after the event is kept, and ten more full repaints follow. The last
        // must equal it, so any drawing that accumulated across frames would show as a difference.
        const QImage settled = image_of(window->grab());
        QImage frame;
        for (int repaint = 0; repaint < 10; ++repaint)
            frame = image_of(window->grab());
        for (const auto& r : button_places) {
            SCOPED_TRACE(testing::Message() << "button " << r.button << " after event " << int(step.type)
                                            << " at " << step.at.x() << "," << step.at.y());
            const auto* b = button(r.button);
            EXPECT_EQ(button_area(frame, b, r.corner), button_area(settled, b, r.corner));
            // A button back at rest must look exactly as before the first event, whatever hover or
            // press it went through.
            if (b->state == 0) {
                EXPECT_EQ(button_area(frame, b, r.corner), button_area(first, b, r.corner));
            }
        }
    }
    // The last step clicks minimize, since x 720 lies in 709–738; after showNormal the first grab
    // must match the idle frame again.
    ASSERT_TRUE(window->isMinimized());
    window->showNormal();
    const QImage restored = image_of(window->grab());
    for (const auto& r : button_places)
        EXPECT_EQ(button_area(restored, button(r.button), r.corner), button_area(first, button(r.button), r.corner))
            << r.button;
}

TEST_F(skinned_window, only_a_press_on_empty_title_band_drags_the_window)
{
    // The title band runs from y 0 to 100 inclusive. A press there, off every button, moves the
    // window by the pointer's 50,30 step. A press below the band, on a page button at 20,40, or on
    // close at 780,10 leaves it in place.
    const struct {
        QPoint press;
        bool drags;
    } rows[] = {{{400, 50}, true}, {{400, 100}, true}, {{400, 101}, false}, {{400, 300}, false},
                {{20, 40}, false}, {{780, 10}, false}};
    for (const auto& r : rows) {
        // Each row starts from the same place, so moved compares against a fixed start.
        window->move(40, 30);
        const QPoint start = window->pos();
        const QPoint global = start + r.press;
        send_mouse(window.get(), QEvent::MouseButtonPress, r.press, Qt::LeftButton, Qt::LeftButton, global);
        send_mouse(window.get(), QEvent::MouseMove, r.press + QPoint(50, 30), Qt::NoButton,
                   Qt::LeftButton, global + QPoint(50, 30));
        const QPoint moved = window->pos();
        // Released off every button, so nothing fires.
        send_mouse(window.get(), QEvent::MouseButtonRelease, r.press + QPoint(50, 30), Qt::LeftButton,
                   Qt::NoButton, global + QPoint(50, 30));
        EXPECT_EQ(moved, r.drags ? start + QPoint(50, 30) : start) << r.press.y();
    }
}

TEST_F(skinned_window, a_press_on_an_edge_resizes_the_window_but_not_below_its_minimum)
{
    window->setMinimumSize(500, 400);
    // The bottom-right pixel lies on both the right and bottom edges, so dragging it resizes both
    // ways from a fixed top-left.
    const QPoint corner(799, 599);
    const QPoint global = window->pos() + corner;
    send_mouse(window.get(), QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton, global);
    send_mouse(window.get(), QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton, global + QPoint(60, 40));
    // A move of 60,40 grows 800×600 to 860×640 at the same position.
    EXPECT_EQ(window->geometry(), QRect(40, 30, 860, 640));
    // Moving 600 left and up would ask for 200×0, so the size stops at the 500×400 minimum.
    send_mouse(window.get(), QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton,
               global - QPoint(600, 600));
    EXPECT_EQ(window->size(), QSize(500, 400));
    send_mouse(window.get(), QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton, global);
    EXPECT_EQ(window->pos(), QPoint(40, 30));
}

// A click fires only when the pointer stays on the button from press to release.
TEST_F(skinned_window, a_button_fires_only_when_released_where_it_was_pressed)
{
    init_done = false; // the first page button then answers with a box
    const QPoint on(50, 60);
    const QPoint off(50, 200);
    // Releasing without moving fires, and so does moving within the button. Moving off and
    // releasing there does not fire. Leaving and coming back before release does not fire either:
    // the click is cancelled once the pointer leaves.
    const struct {
        std::vector<QPoint> moves;
        QPoint release;
        bool fires;
    } rows[] = {{{}, on, true}, {{off}, off, false}, {{off, on}, on, false}, {{QPoint(60, 70)}, QPoint(60, 70), true}};
    for (const auto& r : rows) {
        box_recorder boxes;
        const QPoint origin = window->pos();
        send_mouse(window.get(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton, origin + on);
        // State 2 is pressed; the checks below show 1 for hover and 0 for rest.
        EXPECT_EQ(button(top1)->state, 2);
        for (const QPoint& to : r.moves)
            send_mouse(window.get(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, origin + to);
        send_mouse(window.get(), QEvent::MouseButtonRelease, r.release, Qt::LeftButton, Qt::NoButton,
                   origin + r.release);
        EXPECT_EQ(boxes.keys().size(), r.fires ? 1u : 0u) << r.moves.size();
        EXPECT_EQ(button(top1)->state, r.release == off ? 0 : 1);
        // Moving off clears the hover, so the next row starts from rest.
        send_mouse(window.get(), QEvent::MouseMove, off, Qt::NoButton, Qt::NoButton, origin + off);
        EXPECT_EQ(button(top1)->state, 0);
    }
}

TEST_F(skinned_window, hover_follows_the_pointer_from_button_to_button)
{
    const QPoint origin = window->pos();
    // Two points inside close keep it hovered, and bare band clears every hover.
    const struct {
        QPoint at;
        std::vector<int> states; // of top1, top2, close
    } path[] = {{{50, 60}, {1, 0, 0}},  {{150, 60}, {0, 1, 0}}, {{780, 10}, {0, 0, 1}},
                {{780, 12}, {0, 0, 1}}, {{400, 60}, {0, 0, 0}}};
    for (const auto& step : path) {
        send_mouse(window.get(), QEvent::MouseMove, step.at, Qt::NoButton, Qt::NoButton, origin + step.at);
        EXPECT_EQ((std::vector<int>{button(top1)->state, button(top2)->state, button(close_button)->state}),
                  step.states)
            << step.at.x();
    }
}

// Moves over a child or off the window do not reach the window as moves.
TEST_F(skinned_window, hover_ends_when_the_pointer_goes_on_to_a_child_or_off_the_window)
{
    // page covers the content area inside the margins, so moves onto it go to the child rather
    // than to the window.
    auto* page = new QWidget(window.get());
    page->setGeometry(3, 100, 794, 496);
    page->show();
    const QImage first = image_of(window->grab());
    // Onto the child, then off the window to the right; either way the hover must end and the
    // button's pixels return to the idle frame.
    for (const QPoint to : {QPoint(50, 300), QPoint(900, 300)}) {
        QTest::mouseMove(window.get(), {50, 60});
        ASSERT_EQ(button(top1)->state, 1);
        QTest::mouseMove(window.get(), to);
        EXPECT_EQ(button(top1)->state, 0) << to.x();
        EXPECT_EQ(button_area(image_of(window->grab()), button(top1), {10, 25}),
                  button_area(first, button(top1), {10, 25}))
            << to.x();
    }
}

TEST_F(skinned_window, double_click_on_the_title_band_maximizes_and_restores_exactly)
{
    const QRect normal(40, 30, 500, 400);
    window->setGeometry(normal);
    const QRect work_area = QGuiApplication::primaryScreen()->availableGeometry();

    // Neither of these double-clicks may toggle maximize.
    double_click(window.get(), {300, 150}); // below the band
    double_click(window.get(), {20, 40});   // on a button
    EXPECT_EQ(window->geometry(), normal);
    EXPECT_FALSE(window->maximized());

    // A double-click on empty band fills the primary screen's available area and swaps the
    // maximize image for the restore one.
    double_click(window.get(), {300, 10});
    EXPECT_EQ(window->geometry(), work_area);
    EXPECT_TRUE(window->maximized());
    EXPECT_EQ(image_of(window->maximize_button()->pixmaps[0]),
              image_of(QPixmap(":/images/system/resumeButton1.png")));

    // The second double-click restores exactly the geometry saved before maximizing.
    double_click(window.get(), {300, 10});
    EXPECT_EQ(window->geometry(), normal);
    EXPECT_FALSE(window->maximized());
    EXPECT_EQ(image_of(window->maximize_button()->pixmaps[0]), image_of(QPixmap(":/images/system/maxButton1.png")));
}

TEST_F(skinned_window, maximize_button_toggles_between_its_two_actions)
{
    const QRect normal(10, 10, 600, 500);
    window->setGeometry(normal);
    // In a 600-wide window maximize spans x 539–568, 32 to 61 pixels in from the right edge. An
    // offset of width-1-50 therefore hits it at any width and is recomputed after maximizing.
    click(window.get(), {599 - 50, 10});
    EXPECT_TRUE(window->maximized());
    click(window.get(), {window->width() - 1 - 50, 10});
    EXPECT_FALSE(window->maximized());
    EXPECT_EQ(window->geometry(), normal);
}

TEST_F(skinned_window, minimize_resets_every_button_to_normal)
{
    const QPoint origin = window->pos();
    // A hovered button and one forced to pressed must both return to 0 once the window minimizes.
    send_mouse(window.get(), QEvent::MouseMove, {50, 60}, Qt::NoButton, Qt::NoButton, origin + QPoint(50, 60));
    button(top3)->state = 2;
    click(window.get(), {720, 10});
    for (const auto* b : window->title_buttons())
        EXPECT_EQ(b->state, 0);
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(skinned_window, page_buttons_ask_before_leaving)
{
    const QPoint place[] = {{50, 60}, {150, 60}, {250, 60}};
    // Before start-up finishes, any page button only shows startup_warning. Once started, button 0
    // shows page 1 and clears raw_scan_mode, button 1 shows page 2 and leaves it alone, and button
    // 2 shows page 1 and sets it. While a scan runs, back_warning asks first, and only Yes goes
    // on.
    const struct {
        int button;
        bool started;
        bool busy;
        int answer;
        bool raw_before;
        std::vector<std::string> boxes;
        std::vector<int> pages;
        bool raw_after;
    } rows[] = {
        {0, false, false, QMessageBox::Ok, true, {"startup_warning"}, {}, true},
        {1, false, true, QMessageBox::Ok, false, {"startup_warning"}, {}, false},
        {2, false, false, QMessageBox::Ok, false, {"startup_warning"}, {}, false},
        {0, true, false, QMessageBox::Ok, true, {}, {1}, false},
        {1, true, false, QMessageBox::Ok, true, {}, {2}, true},
        {2, true, false, QMessageBox::Ok, false, {}, {1}, true},
        {0, true, true, QMessageBox::No, true, {"back_warning"}, {}, true},
        {2, true, true, QMessageBox::No, false, {"back_warning"}, {}, false},
        {1, true, true, QMessageBox::Yes, false, {"back_warning"}, {2}, false},
        {2, true, true, QMessageBox::Yes, false, {"back_warning"}, {1}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "button " << r.button << " started " << r.started << " busy "
                                        << r.busy << " answer " << r.answer);
        // Each row resets the globals and the probe, so nothing leaks between rows.
        init_done = r.started;
        window->busy = r.busy;
        window->raw_scan_mode = r.raw_before;
        window->pages.clear();
        window->stops = 0;
        box_recorder boxes(r.answer);
        click(window.get(), place[r.button]);
        EXPECT_EQ(boxes.keys(), r.boxes);
        EXPECT_EQ(window->pages, r.pages);
        // Recovery stops exactly once per page shown, and never when the page stays.
        EXPECT_EQ(window->stops, int(r.pages.size()));
        EXPECT_EQ(window->raw_scan_mode, r.raw_after);
        // Every box belongs to the window and carries the program's title, a fixed size and an
        // icon; only back_warning offers Yes and No.
        for (const auto& box : boxes.boxes) {
            EXPECT_EQ(box.owner, window.get());
            EXPECT_EQ(box.title, QStringLiteral("Zorvane"));
            EXPECT_EQ(box.buttons, box.text == "back_warning" ? QMessageBox::Yes | QMessageBox::No
                                                              : QMessageBox::StandardButtons(QMessageBox::Ok));
            EXPECT_TRUE(box.fixed_size);
            EXPECT_TRUE(box.has_icon);
        }
    }
}

TEST_F(skinned_window, closing_asks_only_through_the_program_while_a_scan_runs)
{
    // With no scan the window closes without asking. While busy, quit_warning asks, and only Yes
    // closes, whether from the close button or the menu's Exit; aboutToClose fires only when it
    // does close.
    const struct {
        bool busy;
        int answer;
        bool through_exit_entry;
        std::vector<std::string> boxes;
        bool closes;
    } rows[] = {
        {false, QMessageBox::Ok, false, {}, true},
        {true, QMessageBox::No, false, {"quit_warning"}, false},
        {true, QMessageBox::Ok, false, {"quit_warning"}, false},
        {true, QMessageBox::Yes, false, {"quit_warning"}, true},
        {true, QMessageBox::No, true, {"quit_warning"}, false},
        {true, QMessageBox::Yes, true, {"quit_warning"}, true},
    };
    for (const auto& r : rows) {
        // Shown again for each row, since an earlier row may have closed it.
        window->show();
        window->busy = r.busy;
        QSignalSpy closing(window.get(), &QSkinWidget::aboutToClose);
        box_recorder boxes(r.answer);
        if (r.through_exit_entry)
            window->popup_menu()->actions().last()->trigger();
        else
            click(window.get(), {780, 10});
        EXPECT_EQ(boxes.keys(), r.boxes);
        EXPECT_EQ(window->isVisible(), !r.closes);
        EXPECT_EQ(closing.count(), r.closes ? 1 : 0);
    }
    // The system's own close request does not ask.
    window->show();
    // An answer of No would keep the window open if a box were asked, so the window disappearing
    // with no box shows that close() skips the question.
    box_recorder boxes(QMessageBox::No);
    window->busy = true;
    window->close();
    EXPECT_TRUE(boxes.keys().empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(skinned_window, menu_lists_languages_in_file_order_the_current_checked_then_help_and_exit)
{
    const QList<QAction*> actions = window->popup_menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    ASSERT_NE(actions[0]->menu(), nullptr);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Language"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Help"));
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Exit"));

    QStringList names;
    QList<int> indices;
    QList<bool> checked;
    for (QAction* action : actions[0]->menu()->actions()) {
        names << action->text();
        // Each language action's data holds its index into lang_names, and only the one at
        // lang_index is checked.
        indices << action->data().toInt();
        checked << action->isChecked();
    }
    EXPECT_EQ(names, QStringList({"English", "Deutsch", "Français"}));
    EXPECT_EQ(indices, QList<int>({0, 1, 2}));
    EXPECT_EQ(checked, QList<bool>({true, false, false}));
}

TEST_F(skinned_window, choosing_a_language_saves_it_and_says_when_it_applies)
{
    const QList<QAction*> languages = window->popup_menu()->actions()[0]->menu()->actions();
    // The settings file is removed first, so its absence after choosing the current language shows
    // nothing was written.
    std::filesystem::remove("Zorvane.ini");
    {
        box_recorder boxes;
        languages[0]->trigger(); // English, the current one
        EXPECT_TRUE(boxes.keys().empty());
        EXPECT_FALSE(std::filesystem::exists("Zorvane.ini"));
    }
    box_recorder boxes;
    // Another language updates lang_index at once, stores its name under language in the INI file
    // in the working directory, and raises language_warning.
    languages[1]->trigger(); // Deutsch
    EXPECT_EQ(boxes.keys(), std::vector<std::string>{"language_warning"});
    EXPECT_EQ(lang_index, 1);
    EXPECT_EQ(QSettings("Zorvane.ini", QSettings::IniFormat).value("language").toString(),
              QStringLiteral("Deutsch"));
}

TEST_F(skinned_window, help_opens_the_page_shipped_beside_the_program)
{
    std::vector<QUrl> opened;
    set_url_opener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // Action 2 is Help. With English current, the URL must be a local file ending in
    // help/index.html.
    window->popup_menu()->actions()[2]->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(opened[0].path().endsWith("/help/index.html"));
}

// The help page of the current language, English where it has none.
TEST(help_page, follows_the_language_with_english_as_fallback)
{
    // Only German and Arabic pages exist, so French and an unknown name fall back to index.html.
    // The expected path uses the canonical folder, so a scratch directory reached through a
    // symlink still matches.
    test_support::scratch_dir folder;
    std::filesystem::create_directories(folder.file("help"));
    for (const char* name : {"index.html", "index.de.html", "index.ar.html"})
        std::ofstream(folder.file(std::string("help/") + name)) << "<html></html>";
    std::filesystem::current_path(folder.path());
    // The language globals are saved and restored, since this plain test shares them with the
    // fixture's tests.
    const QStringList saved_names = lang_names;
    const int saved_index = lang_index;
    const std::pair<const char*, const char*> rows[] = {
        {"English", "index.html"}, {"Deutsch", "index.de.html"}, {"العربية", "index.ar.html"},
        {"Français", "index.html"}, {"Klingon", "index.html"}};
    for (const auto& [language, page] : rows) {
        lang_names = {QString::fromUtf8(language)};
        lang_index = 0;
        EXPECT_EQ(help_page_url().toLocalFile(),
                  QString::fromStdString(std::filesystem::canonical(folder.path()).string()) + "/help/" + page)
            << language;
    }
    lang_names = saved_names;
    lang_index = saved_index;
    // Leaves the scratch folder before it is deleted at the end of scope.
    std::filesystem::current_path("/");
}

TEST_F(skinned_window, help_that_nothing_can_open_says_where_the_page_is)
{
    // An opener that always fails makes the window report with a box, whose %1 must be filled with
    // the page's local path.
    set_url_opener([](const QUrl&) { return false; });
    lang_text("help_unavailable") = QStringLiteral("Nothing opens %1");
    box_recorder boxes;
    window->popup_menu()->actions()[2]->trigger();
    ASSERT_EQ(boxes.keys().size(), 1u);
    EXPECT_NE(boxes.keys()[0].find(help_page_url().toLocalFile().toStdString()), std::string::npos)
        << boxes.keys()[0];
}

// A solid, named child standing in for a page.
QWidget* add_child(QWidget* parent, const char* name, QColor colour, QRect geometry)
{
    auto* child = new QWidget(parent);
    child->setObjectName(QString::fromLatin1(name));
    // A filled background in one Window colour makes the child paint solid, so a single pixel
    // identifies it.
    child->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, colour);
    child->setPalette(palette);
    child->setGeometry(geometry);
    child->show();
    return child;
}

TEST_F(skinned_window, canvas_holds_skin_named_children_and_buttons)
{
    // The 800-wide frame, whose band ends are compared after widening.
    const QImage narrow = image_of(window->grab());
    window->resize(1000, 700);
    // lower and upper overlap at x 200–299, y 300–399. The unnamed and hidden children sit where
    // composed() must show only skin.
    add_child(window.get(), "lower", Qt::red, {100, 200, 200, 200});
    QWidget* upper = add_child(window.get(), "upper", Qt::blue, {200, 300, 200, 200});
    add_child(window.get(), "", Qt::green, {600, 200, 100, 100});
    add_child(window.get(), "hidden", Qt::yellow, {600, 400, 100, 100})->hide();

    // The first frame at the new size has everything: skin, children, buttons.
    QImage canvas = image_of(window->grab());
    ASSERT_EQ(canvas.size(), QSize(1000, 700));
    EXPECT_EQ(canvas.pixelColor(150, 250), QColor(Qt::red));

    // The ends of the top band keep their shape, and so do the buttons and
    // the logo placed from either edge.
    EXPECT_EQ(canvas.copy(936, 0, 64, 100), narrow.copy(736, 0, 64, 100));
    EXPECT_EQ(canvas.copy(0, 0, 64, 100), narrow.copy(0, 0, 64, 100));
    const QImage logo = image_of(QPixmap(":/images/top/logo.png"));
    int opaque = 0;
    int misplaced = 0;
    // Only fully opaque logo pixels are compared, since partly transparent ones blend with the
    // band; in this 1000-wide window the logo's corner is at 880,24.
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            if (logo.pixelColor(x, y).alpha() == 255) {
                ++opaque;
                misplaced += canvas.pixel(880 + x, 24 + y) != logo.pixel(x, y);
            }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(misplaced, 0);

    window->repaint();
    // composed() shows the named visible children in list order, and leaves out the unnamed green
    // child and the hidden yellow one.
    canvas = image_of(window->composed());
    EXPECT_EQ(canvas.pixelColor(150, 250), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(250, 350), QColor(Qt::blue));
    EXPECT_NE(canvas.pixelColor(650, 250), QColor(Qt::green));
    EXPECT_NE(canvas.pixelColor(650, 450), QColor(Qt::yellow));

    upper->lower(); // the child listed last is drawn last
    window->repaint();
    // After lower(), upper comes first in the list, so lower is drawn over it at 250,350.
    EXPECT_EQ(image_of(window->composed()).pixelColor(250, 350), QColor(Qt::red));
}

} // namespace
