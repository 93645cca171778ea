// Pixels of the list rows as the delegates paint them.
#include "disk/drive_list.h"
#include "disk/format_size.h"
#include "i18n/language_table.h"
#include "pages/drive_delegate.h"
#include "pages/drive_model.h"
#include "pages/partition_delegate.h"
#include "pages/partition_model.h"
#include "pages/row_painting.h"
#include "pages/volume_delegate.h"
#include "pages/volume_model.h"
#include "tool_tip.h"

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int row_width = 800;
constexpr int row_h = 30;

const QColor white(255, 255, 255);
const QColor stripe(241, 250, 255);
const QColor selected(81, 149, 206);
const QColor header(232, 246, 255);

// Paints every row of `model` into one image, rows one under the other.
QImage paint_rows(const QAbstractItemModel& model, QStyledItemDelegate& delegate,
                  std::optional<int> selected_row = std::nullopt)
{
    QImage image(row_width, row_h * model.rowCount(), QImage::Format_RGB32);
    image.fill(white);
    QPainter painter(&image);
    for (int row = 0; row < model.rowCount(); ++row) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, row * row_h, row_width, row_h);
        option.state = QStyle::State_Enabled;
        if (selected_row == row)
            option.state |= QStyle::State_Selected;
        delegate.paint(&painter, option, model.index(row, 0));
    }
    return image;
}

// Whether anything but `background` was painted in the x range [from, to) of
// row `row`.
bool inked(const QImage& image, int row, int from, int to, const QColor& background)
{
    for (int x = from; x < to; ++x)
        for (int y = row * row_h + 1; y < (row + 1) * row_h; ++y)
            if (image.pixelColor(x, y) != background)
                return true;
    return false;
}

// The language table as a test leaves it, restored afterwards.
class language_scope {
public:
    language_scope() : texts_(lang_texts), names_(lang_names), index_(lang_index) {}
    ~language_scope()
    {
        lang_texts = texts_;
        lang_names = names_;
        lang_index = index_;
    }

private:
    std::map<std::string, QString> texts_;
    QStringList names_;
    int index_;
};

// Whether the cell `from`..`to` pixels right of row 1's left edge shows
// just `text`, as draw_cell_text draws it in `font` on white.
bool cell_shows(const QImage& image, double from, double to, const QFont& font, const QString& text)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, row_h, row_width, row_h);
    const QRect cell = row_cell(option, from, to);
    QImage expected(image.size(), image.format());
    expected.fill(white);
    QPainter painter(&expected);
    painter.setFont(font);
    painter.setPen(Qt::black);
    draw_cell_text(painter, cell, text);
    painter.end();
    return image.copy(cell) == expected.copy(cell);
}

QList<drive_item_s> header_and_disks(int disks)
{
    QList<drive_item_s> list{drive_item_s{}};
    for (int i = 0; i < disks; ++i)
        list.append({QStringLiteral("\\\\.\\PhysicalDrive%1").arg(i), 500107862016ull,
                     std::make_shared<platform::disk_geometry>(), {}});
    return list;
}

} // namespace

TEST(drive_delegate, stripes_even_rows_and_marks_the_selected_one)
{
    struct case_s {
        std::optional<int> selected_row;
        QColor rows[4];
    };
    const case_s cases[] = {
        {std::nullopt, {header, white, stripe, white}},
        {1, {header, selected, stripe, white}},
        {2, {header, white, selected, white}},
        {0, {header, white, stripe, white}}, // the header's own fill covers the selection
    };
    const QList<drive_item_s> list = header_and_disks(3);
    drive_model_c model(list);
    drive_delegate_c delegate;
    for (const auto& c : cases) {
        const QImage image = paint_rows(model, delegate, c.selected_row);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(image.pixelColor(3, row * row_h + 2), c.rows[row])
                << "row " << row << " selected " << c.selected_row.value_or(-1);
    }
}

TEST(drive_delegate, header_row_has_its_column_lines)
{
    const QList<drive_item_s> list = header_and_disks(1);
    drive_model_c model(list);
    drive_delegate_c delegate;
    const QImage image = paint_rows(model, delegate);
    const QColor line(211, 231, 255);
    EXPECT_EQ(image.pixelColor(400, 2), line);
    EXPECT_EQ(image.pixelColor(680, 2), line);
    EXPECT_EQ(image.pixelColor(401, 2), header);
    // Disk rows have none.
    EXPECT_EQ(image.pixelColor(400, row_h + 2), white);
}

// The header's titles come from the language table, each in its own column.
TEST(drive_delegate, header_titles_come_from_the_language_table)
{
    const auto saved_texts = lang_texts;
    const std::string keys[] = {"drive_physical_drives", "drive_size", "drive_number"};
    const QRect columns[] = {{60, 0, 330, row_h}, {470, 0, 200, row_h}, {695, 0, 100, row_h}};
    const QList<drive_item_s> list = header_and_disks(0);
    drive_model_c model(list);
    drive_delegate_c delegate;
    const auto has_ink = [](const QImage& image, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != header)
                    return true;
        return false;
    };
    for (int titled = -1; titled < 3; ++titled) {
        for (int k = 0; k < 3; ++k)
            lang_text(keys[k]) = k == titled ? QStringLiteral("Wg") : QString();
        const QImage image = paint_rows(model, delegate);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(has_ink(image, columns[c]), c == titled) << "title " << titled << ", column " << c;
    }
    lang_texts = saved_texts;
}

// A disk named at length gives way inside its column: the name reaches
// towards the column line and the size column stays clear.
TEST(drive_delegate, a_long_description_stays_in_the_name_column)
{
    QList<drive_item_s> list = header_and_disks(1);
    list[1].description =
        QStringLiteral("/dev/loop0, ") + QString(200, u'x') + QStringLiteral(".img, 64.00M");
    drive_model_c model(list);
    drive_delegate_c delegate;
    const QImage image = paint_rows(model, delegate);
    const int column_line = row_width / 2;
    // The header's column lines end on y = row_h, above the disk's row.
    EXPECT_TRUE(inked(image, 1, 60, 70, white));
    EXPECT_TRUE(inked(image, 1, column_line - 40, column_line - 10, white));
    EXPECT_FALSE(inked(image, 1, column_line - 8, column_line + 60, white)); // the size is drawn at + 70
}

// Titles start from the leading edge of their cells: the left in English,
// the right in Arabic, where the columns themselves stay where they are.
TEST(drive_delegate, header_titles_start_from_the_languages_leading_edge)
{
    const language_scope scope;
    lang_names = {QStringLiteral("English"), QStringLiteral("العربية")};
    lang_text("drive_physical_drives") = QStringLiteral("الأقراص");
    const QList<drive_item_s> list = header_and_disks(0);
    drive_model_c model(list);
    drive_delegate_c delegate;
    // The name column runs from 60 to 390, its line at 400.
    for (int index : {0, 1}) {
        lang_index = index;
        const QImage image = paint_rows(model, delegate);
        const bool right_to_left = index == 1;
        EXPECT_EQ(inked(image, 0, 60, 120, header), !right_to_left) << index;
        EXPECT_EQ(inked(image, 0, 330, 390, header), right_to_left) << index;
    }
}

// The whole description shows as a tool tip over a name that gives way, and
// no tip shows over one that fits.
TEST(drive_delegate, tells_a_shortened_name_in_full_on_request)
{
    QList<drive_item_s> list = header_and_disks(2);
    list[2].description = QStringLiteral("/dev/loop0, ") + QString(200, u'x') + QStringLiteral(".img");
    drive_model_c model(list);
    QListView view;
    view.resize(row_width, 200);
    auto* delegate = new drive_delegate_c(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.show();
    for (int row : {1, 2}) {
        const QModelIndex index = model.index(row, 0);
        EXPECT_EQ(tool_tip_at(view, *delegate, index, QPoint(100, view.visualRect(index).center().y())),
                  row == 2 ? described_path(list[2]) : QString())
            << row;
    }
}

// A name longer than its column gives way before the column line, so it
// never runs into the free-space bar beyond.
TEST(volume_delegate, a_long_name_stays_clear_of_the_free_space_bar)
{
    const QList<volume_item_s> list{
        volume_item_s{},
        {"\\Device\\HarddiskVolume1", "\\\\?\\Volume{1}\\", QString(100, u'x'), "FAT32",
         "/media/someone/" + QString(100, u'y'), 100, 50}};
    volume_model_c model(list);
    volume_delegate_c delegate;
    const QImage image = paint_rows(model, delegate);
    // The column line is at trunc(0.32 * 800) = 256, the bar's outline at 266.
    EXPECT_TRUE(inked(image, 1, 200, 245, white));
    EXPECT_FALSE(inked(image, 1, 247, 256, white));
    EXPECT_FALSE(inked(image, 1, 257, 266, white));
}

TEST(volume_delegate, fills_the_used_share_of_the_bar)
{
    // At 800 pixels the bar is trunc(0.48 * 800 - 190) = 194 wide and its
    // filling starts at trunc(0.32 * 800) + 11.
    constexpr int bar_width = 194;
    constexpr int fill_left = 267;
    const QImage red(QStringLiteral(":/images/partition_search/red.png"));
    const QImage green(QStringLiteral(":/images/partition_search/green.png"));
    ASSERT_FALSE(red.isNull());
    ASSERT_FALSE(green.isNull());

    struct case_s {
        uint64_t free_bytes;
        uint64_t total_bytes;
        const QImage* fill; // null: no filling at all
        int fill_width;
    };
    const case_s cases[] = {
        {10, 100, &red, int(0.9f * bar_width - 2)},
        {50, 100, &green, bar_width / 2 - 2},
        {20, 100, &red, int(0.8f * bar_width - 2)},   // exactly 20 % free is still red
        {21, 100, &green, int(0.79f * bar_width - 2)},
        {0, 100, &red, bar_width - 2},
        {100, 100, nullptr, 0},
        {5, 0, nullptr, 0},                            // no size: the outline only
        {200, 100, nullptr, 0},                        // more free than total
    };
    for (const auto& c : cases) {
        // Row 1 of the list: not striped, so its background is white.
        const QList<volume_item_s> list{
            volume_item_s{},
            {"\\Device\\HarddiskVolume1", "\\\\?\\Volume{1}\\", "", "FAT32", "D:\\", c.total_bytes, c.free_bytes}};
        volume_model_c model(list);
        volume_delegate_c delegate;
        const QImage image = paint_rows(model, delegate);
        const int y = row_h + 6;
        const auto texture_at = [&](int x) { return c.fill->pixelColor(x % c.fill->width(), 0); };
        const std::string at = std::to_string(c.free_bytes) + "/" + std::to_string(c.total_bytes);
        if (c.fill) {
            EXPECT_EQ(image.pixelColor(fill_left, y), texture_at(fill_left)) << at;
            EXPECT_EQ(image.pixelColor(fill_left + c.fill_width - 1, y), texture_at(fill_left + c.fill_width - 1))
                << at;
            EXPECT_EQ(image.pixelColor(fill_left + c.fill_width, y), white) << at;
            // One row taller than the image: the last row repeats its first.
            EXPECT_EQ(image.pixelColor(fill_left, y + red.height()), texture_at(fill_left)) << at;
        } else {
            for (int x = fill_left; x < fill_left + bar_width - 2; x += 7)
                ASSERT_EQ(image.pixelColor(x, y), white) << at << " x " << x;
        }
        // The outline is there in every case.
        EXPECT_EQ(image.pixelColor(fill_left - 1, y + 5), QColor(139, 184, 241)) << at;
    }
}

// The number column gives the disk the number the command line gives it,
// from 0, even when a disk before it could not be listed.
TEST(drive_delegate, numbers_a_disk_as_the_command_line_does)
{
    for (const int number : {0, 3}) {
        QList<drive_item_s> list = header_and_disks(1);
        list[1].path = QStringLiteral("\\\\.\\PhysicalDrive%1").arg(number);
        drive_model_c model(list);
        drive_delegate_c delegate;
        const QImage image = paint_rows(model, delegate);
        EXPECT_TRUE(cell_shows(image, 0.85 * row_width + 15, row_width - cell_margin,
                               QFont(QStringLiteral("Verdana"), 8), QString::number(number)))
            << number;
    }
}

// A volume whose file system tells no sizes (a deep scan's volume) shows the
// size of its partition, not "0B free of 0B".
TEST(volume_delegate, a_volume_without_file_system_shows_its_size)
{
    language_scope scope;
    lang_text("recovery_free") = QStringLiteral("%1 free of %2");
    volume_item_s blank{"\\Device\\HarddiskVolume1", "\\\\?\\Volume{1}\\", "", "", "disk.img#1"};
    blank.partition_bytes = 64 << 20;
    const QList<volume_item_s> list{volume_item_s{}, blank};
    volume_model_c model(list);
    volume_delegate_c delegate;
    const QImage image = paint_rows(model, delegate);
    const int sizes_from = int(0.32 * row_width) + int(0.48 * row_width - 190) + 20;
    EXPECT_TRUE(cell_shows(image, sizes_from, 0.8 * row_width - cell_margin, QFont(QStringLiteral("Arial"), 8),
                           format_size(64 << 20)));
}

// The partition list has a header row with the five column titles; the
// found partitions under it count from 0.
TEST(partition_delegate, header_row_titles_the_columns_and_partitions_count_from_0)
{
    language_scope scope;
    const char* const keys[] = {"partition_number", "partition_fs", "partition_ss", "partition_es", "drive_size"};
    for (const char* key : keys)
        lang_text(key) = QString::fromLatin1(key);
    partition_model_c model({{"NTFS", 7, 2048, 1002048}});
    ASSERT_EQ(model.rowCount(), 2);
    partition_delegate_c delegate;
    const QImage image = paint_rows(model, delegate);
    for (int column = 0; column < 5; ++column)
        EXPECT_TRUE(inked(image, 0, int(column * 0.2 * row_width) + 15, int((column + 1) * 0.2 * row_width) - 20,
                          header))
            << keys[column];
    EXPECT_TRUE(cell_shows(image, 15, 0.2 * row_width - cell_margin, QFont(QStringLiteral("Verdana"), 8), "0"));
    EXPECT_TRUE(cell_shows(image, 0.8 * row_width + 15, row_width - cell_margin, QFont(QStringLiteral("Verdana"), 8),
                           "488.28M"));
}
