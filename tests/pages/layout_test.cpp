// Where the pages put their widgets in the main window's page area.
#include "recording_owner.h"
#include "pages/drive_window.h"
#include "i18n/lang_fill.h"
#include "pages/home_window.h"
#include "pages/partition_window.h"
#include "pages/volume_window.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Returns an empty QRect when no child has that name, so a renamed widget fails the comparison
// instead of crashing.
QRect geometry_of(QWidget& page, const char* name)
{
    auto* widget = page.findChild<QWidget*>(name);
    return widget ? widget->geometry() : QRect();
}

// The page is resized and then shown, so its layout has been applied before any geometry is read.
void show_at(QWidget& page, int w, int h)
{
    page.resize(w, h);
    page.show();
}

} // namespace

// Button bottoms are y + 106. For example, 117 + 106 = 223, which is 496 * 0.45 = 223.2 truncated;
// likewise 274 for 610 and 450 for 1001.
TEST(home_page, button_bottoms_stay_at_forty_five_percent_of_the_height)
{
    struct case_s {
        int height;
        int button_y;
    };
    for (const case_s c : {case_s{496, 117}, case_s{610, 168}, case_s{1001, 344}}) {
        recording_owner owner;
        home_window_c page(&owner);
        show_at(page, 794, c.height);
        EXPECT_EQ(geometry_of(page, "btn_start"), QRect(40, c.button_y, 330, 106)) << c.height;
        EXPECT_EQ(geometry_of(page, "btn_resume"), QRect(425, c.button_y, 323, 106)) << c.height;
        // The label's bottom stays 60 pixels above the page's bottom at every height: 496 - 248 +
        // 188 = 436.
        EXPECT_EQ(geometry_of(page, "lbl_wenzi"), QRect(55, c.height - 248, 692, 188)) << c.height;
        // The label is laid out but stays hidden.
        EXPECT_FALSE(page.lbl_wenzi->isVisible());
    }
}

// The bullets of the box under the home texts stand on the side the texts
// start from: on the right in Arabic.
TEST(home_page, text_box_bullets_stand_where_the_language_starts_its_lines)
{
    const QStringList saved_names = lang_names;
    const int saved_index = lang_index;
    const QColor bullet(91, 135, 201);
    for (const char* language : {"English", "العربية"}) {
        // A single language named alone at index 0. lang_direction then reads right to left only
        // for the Arabic name.
        lang_names = {QString::fromUtf8(language)};
        lang_index = 0;
        const bool arabic = lang_direction() == Qt::RightToLeft;
        recording_owner owner;
        home_window_c page(&owner);
        page.resize(794, 496);
        // grab() renders the page without it being shown on screen.
        const QImage image = page.grab().toImage();
        const int y = 496 - 240 + 45;
        // x = 60 lies just inside the box's left edge at 55, and x = 741 lies just inside its
        // right edge. The bullet colour must appear on exactly one side.
        EXPECT_EQ(image.pixelColor(55 + 5, y) == bullet, !arabic) << language;
        EXPECT_EQ(image.pixelColor(55 + 686, y) == bullet, arabic) << language;
    }
    lang_names = saved_names;
    lang_index = saved_index;
}

TEST(list_pages, follow_the_page_size)
{
    using make_page = std::function<std::unique_ptr<QWidget>(page_owner*)>;
    struct case_s {
        const char* page;
        make_page make;
        const char* widget;
        QRect at_794_496;
        QRect at_1000_700;
    };
    const make_page drive = [](page_owner* o) { return std::make_unique<drive_window_c>(o); };
    const make_page volume = [](page_owner* o) { return std::make_unique<volume_window_c>(o); };
    const make_page partition = [](page_owner* o) { return std::make_unique<partition_window_c>(o); };
    // Every page keeps its buttons 54 pixels above the bottom: 496 - 54 = 442 and 700 - 54 = 646.
    // Its list keeps 25-pixel side margins, so its width is 744 and 950. The back button's x stays
    // fixed while the other buttons move with the width.
    const case_s cases[] = {
        {"drive", drive, "btn_back", {175, 442, 100, 30}, {175, 646, 100, 30}},
        {"drive", drive, "btn_refresh", {347, 442, 100, 30}, {450, 646, 100, 30}},
        {"drive", drive, "btn_scan", {519, 442, 100, 30}, {725, 646, 100, 30}},
        {"drive", drive, "lv_drives", {25, 45, 744, 316}, {25, 45, 950, 520}},
        {"drive", drive, "btn_open_image", {25, 368, 180, 30}, {25, 572, 180, 30}},
        {"drive", drive, "btn_copy_image", {215, 368, 180, 30}, {215, 572, 180, 30}},
        {"volume", volume, "btn_back", {175, 442, 100, 30}, {175, 646, 100, 30}},
        {"volume", volume, "btn_refresh", {347, 442, 100, 30}, {450, 646, 100, 30}},
        {"volume", volume, "btn_scan", {519, 442, 100, 30}, {725, 646, 100, 30}},
        {"volume", volume, "lv_volumes", {25, 45, 744, 356}, {25, 45, 950, 560}},
        {"partition", partition, "btn_back", {200, 442, 100, 30}, {200, 646, 100, 30}},
        {"partition", partition, "btn_repair", {494, 442, 100, 30}, {700, 646, 100, 30}},
        {"partition", partition, "btn_stop", {626, 42, 100, 30}, {832, 42, 100, 30}},
        {"partition", partition, "lv_volumes", {25, 120, 744, 316}, {25, 120, 950, 520}},
    };
    for (const auto& c : cases) {
        recording_owner owner;
        auto page = c.make(&owner);
        show_at(*page, 794, 496);
        EXPECT_EQ(geometry_of(*page, c.widget), c.at_794_496) << c.page << " " << c.widget;
        // The page is resized while already shown, so the layout must follow a later size change
        // too.
        page->resize(1000, 700);
        EXPECT_EQ(geometry_of(*page, c.widget), c.at_1000_700) << c.page << " " << c.widget;
    }
}
