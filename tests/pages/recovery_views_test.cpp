// The file table's header zones, the cell dates, the preview's decoding and
// where a destination folder counts as the scanned volume.
#include "i18n/lang_fill.h"
#include "pages/recovery_delegate.h"
#include "recovery/folder_on_volume.h"
#include "pages/recovery_models.h"
#include "pages/recovery_preview.h"
#include "pages/recovery_views.h"
#include "test_support.h"
#include "tool_tip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <cstdlib>
#include <ctime>

namespace {

// One click at pixel `x` of the header, at y = 5, and the signals it must give.
struct header_case {
    int x;
    int check_all; // -1: no check-all signal, else its value
    int sort;      // -1: no sort signal, else its column
};

class header_zones : public testing::TestWithParam<header_case> {};

// Builds a three-row table with fixed section widths, clicks once at x, and checks which requests
// the header emitted.
TEST_P(header_zones, turn_clicks_into_requests)
{
    std::vector<recovery_item_s> rows(3);
    recovery_model_c model(&rows);
    MyQTableView table;
    // Parented to the table, which then owns it.
    auto* header = new MyHeaderView(Qt::Horizontal, &table);
    table.setHorizontalHeader(header);
    table.setModel(&model);
    table.resize(800, 200);
    // The widths are set after setModel, since the sections exist only once there are columns.
    for (auto [section, size] : {std::pair{0, 33}, {1, 235}, {2, 80}, {3, 90}, {4, 90}})
        header->resizeSection(section, size);
    table.show();
    QSignalSpy check_all(header, &MyHeaderView::check_all);
    QSignalSpy sort(header, &MyHeaderView::sort_column);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(GetParam().x, 5));

    // The header starts unchecked, so a click on the box must emit true.
    if (GetParam().check_all < 0) {
        EXPECT_EQ(check_all.count(), 0);
    } else {
        ASSERT_EQ(check_all.count(), 1);
        EXPECT_EQ(check_all[0][0].toBool(), bool(GetParam().check_all));
        // The header keeps the state it emitted.
        EXPECT_EQ(header->is_all_checked(), bool(GetParam().check_all));
    }
    if (GetParam().sort < 0) {
        EXPECT_EQ(sort.count(), 0);
    } else {
        ASSERT_EQ(sort.count(), 1);
        EXPECT_EQ(sort[0][0].toInt(), GetParam().sort);
    }
}

// Sections 33, 235, 80, 90, 90: borders at 33, 268, 348, 438 and 528.
INSTANTIATE_TEST_SUITE_P(x, header_zones,
                         testing::Values(header_case{0, 1, -1}, header_case{33, 1, -1},
                                         header_case{34, -1, 1}, header_case{267, -1, 1},
                                         header_case{268, -1, -1}, header_case{269, -1, 2},
                                         header_case{348, -1, -1}, header_case{400, -1, 3},
                                         header_case{438, -1, -1}, header_case{527, -1, 4},
                                         header_case{528, -1, -1}, header_case{700, -1, -1}));

// With section 0 narrowed to 4 px, clicks at x = 3 and x = 1 both still reach the box. The first
// checks it and the second unchecks it.
TEST(header, box_toggles_and_reaches_a_narrowed_first_section)
{
    std::vector<recovery_item_s> rows(1);
    recovery_model_c model(&rows);
    MyQTableView table;
    auto* header = new MyHeaderView(Qt::Horizontal, &table);
    table.setHorizontalHeader(header);
    table.setModel(&model);
    table.resize(600, 100);
    table.show();
    // The resize comes after show, so it is not undone by the first layout.
    header->resizeSection(0, 4); // down to the box's own width
    QSignalSpy check_all(header, &MyHeaderView::check_all);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(3, 5));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(1, 5));
    ASSERT_EQ(check_all.count(), 2);
    EXPECT_TRUE(check_all[0][0].toBool());
    EXPECT_FALSE(check_all[1][0].toBool());
    // The header keeps a height of 24 whatever its sections do.
    EXPECT_EQ(header->sizeHint().height(), 24);
}

TEST(cell_dates, local_dates_and_unrepresentable_ones)
{
    const char* old_tz = getenv("TZ");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = old_tz ? old_tz : "";
    // With UTC, local dates equal UTC dates, and the previous TZ is put back at the end.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(local_date_text(0), ""); // not known
    EXPECT_EQ(local_date_text(1), "1970-01-01");
    // 1733875200 / 86400 = 20068 days, and 2024-01-01 is day 19723, plus 345 gives 11 December.
    EXPECT_EQ(local_date_text(1733875200), "2024-12-11");
    // Times before 1970 are still shown.
    EXPECT_EQ(local_date_text(-86400), "1969-12-31");
    // Values outside the range the conversion can handle give an empty text rather than a wrong
    // date.
    EXPECT_EQ(local_date_text(INT64_MAX), "");
    EXPECT_EQ(local_date_text(INT64_MIN), "");
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The file table over `rows`, its cells drawn by the page's delegate.
struct file_table {
    // The model wraps `rows` without copying, so `rows` must outlive the table. Model and delegate
    // are built before the view that uses them.
    explicit file_table(std::vector<recovery_item_s>& rows) : model(&rows)
    {
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(600, 200);
    }
    // The delegate is detached before the members are destroyed.
    ~file_table() { view.setItemDelegate(nullptr); }

    recovery_model_c model;
    recovery_delegate_c delegate;
    MyQTableView view;
};

// Painting extreme dates and a ticked row must still produce a picture.
TEST(cell_painting, survives_any_date)
{
    std::vector<recovery_item_s> rows(2);
    rows[0].date1 = INT64_MAX;
    rows[0].date2 = INT64_MIN;
    rows[1].checked = true;
    rows[1].name = "x.txt";
    file_table table(rows);
    EXPECT_FALSE(table.view.grab().isNull());
}

// A name longer than its column shows its start and its end, and the whole
// name as a tool tip; a name that fits gets no tip.
TEST(cell_painting, tells_a_shortened_name_in_full_on_request)
{
    std::vector<recovery_item_s> rows(2);
    rows[0].name = "short.txt";
    // 300 characters exceed the 600 px table's name column.
    rows[1].name = QString(300, u'x') + ".jpg";
    file_table table(rows);
    table.view.show();
    for (int row : {0, 1}) {
        const QModelIndex index = table.model.index(row, 1);
        EXPECT_EQ(tool_tip_at(table.view, table.delegate, index, table.view.visualRect(index).center()),
                  row == 1 ? rows[1].name : QString())
            << row;
    }
}

// Case does not matter. "TIFF" and "JPEG" count through their last four characters, while ".tif",
// ".jpe" and bare "gif" or "png" do not.
TEST(preview, picture_names_by_their_last_four_characters)
{
    for (const char* name : {"a.bmp", "a.GIF", "b.jpg", "photo.JPEG", "c.png", "d.pbm", "e.pgm",
                             "f.ppm", "scan.TIFF", "g.xbm", "h.xpm"})
        EXPECT_TRUE(is_picture_name(name)) << name;
    for (const char* name : {"a.tif", "b.jpe", "gif", "c.txt", "png", "00000001.zip"})
        EXPECT_FALSE(is_picture_name(name)) << name;
}

TEST(preview, only_text_is_shown_as_text)
{
    // "café" written in UTF-8, expected from the UTF-8 cases.
    const QString cafe = QString::fromUtf8("caf\xC3\xA9");
    struct {
        QByteArray bytes;
        std::optional<QString> text;
    } cases[] = {
        {QByteArray("\xFF\xFEH\0i\0", 6), "Hi"},
        {QByteArray("\xFE\xFF\0H\0i", 6), "Hi"},
        {QByteArray("\xFF\xFE" "A\0\0\0B\0", 8), std::nullopt}, // a zero
        {QByteArray("H\0i\0", 4), std::nullopt},                  // UTF-16 without a mark
        {QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9", 8), cafe},
        {QByteArray("caf\xC3\xA9", 5), cafe},
        {QByteArray("caf\xC3", 4), "caf"}, // cut off where the 8192 bytes end
        {QByteArray("caf\xE9 au lait", 12), std::nullopt}, // not UTF-8
        {QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10), std::nullopt},
        {QByteArray("a\tb\r\nc\fd\n"), "a\tb\r\nc\fd\n"},
        {QByteArray("one\x01two\x02three"), std::nullopt}, // control characters
        {QByteArray(), ""},
    };
    // Cases in order: UTF-16 with a byte order mark of either order decodes; a zero character, or
    // UTF-16 without a mark, is not text; a UTF-8 mark is dropped; a sequence cut at the end is
    // dropped; a byte that breaks UTF-8, or an archive header, is not text; tab, CR, LF and form
    // feed are allowed, other control characters are not; empty input gives empty text.
    for (const auto& c : cases)
        EXPECT_EQ(preview_text(c.bytes), c.text) << c.bytes.toHex().constData();
    // One control character in a hundred is still text.
    EXPECT_TRUE(preview_text(QByteArray(99, 'x') + '\x1b').has_value());
    EXPECT_FALSE(preview_text(QByteArray(98, 'x') + "\x1b\x1b").has_value());
}

TEST(preview, reads_at_most_the_first_8192_bytes_and_survives_bad_pictures)
{
    test_support::scratch_dir dir;
    const QString text_file = QString::fromStdString(dir.file("long.txt"));
    QFile file(text_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(10000, 'a'));
    file.close();
    // 10000 bytes of text are cut to the first 8192.
    EXPECT_EQ(load_preview(text_file, "long.txt").text.size(), 8192);
    // Not a picture inside: shown as the text it is.
    const preview_content text_named_picture = load_preview(text_file, "long.JPEG");
    EXPECT_FALSE(text_named_picture.picture);
    EXPECT_EQ(text_named_picture.text.size(), 8192);
    // Neither picture nor text: its kind, by its name.
    lang_text("preview_file_kind") = "%1 file";
    lang_text("preview_data_file") = "data";
    const QString binary = QString::fromStdString(dir.file("binary"));
    QFile binary_file(binary);
    ASSERT_TRUE(binary_file.open(QIODevice::WriteOnly));
    // A PNG signature with a truncated header, so it neither decodes as a picture nor reads as
    // text.
    binary_file.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); // a picture cut short
    binary_file.close();
    for (const auto& [name, kind] : {std::pair{"a.png", "PNG"}, std::pair{"notes.zip", "ZIP"}}) {
        const preview_content content = load_preview(binary, name);
        EXPECT_FALSE(content.picture);
        EXPECT_EQ(content.text, QString());
        // The kind comes from the name's extension in capitals, passed through isolated.
        EXPECT_EQ(content.kind, isolated(kind) + " file");
    }
    // A name with no extension falls back to the "data" text.
    EXPECT_EQ(load_preview(binary, "README").kind, "data");
    // A file that cannot be read draws nothing.
    const preview_content bad = load_preview(QString::fromStdString(dir.file("missing.png")), "missing.png");
    // An unreadable file yields empty text, kind and image.
    EXPECT_TRUE(bad.text.isEmpty() && bad.kind.isEmpty() && bad.image.isNull());

    QImage canvas(583, 438, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const QImage before = canvas;
    QPainter painter(&canvas);
    // Empty content paints nothing.
    draw_preview(painter, canvas.size(), bad);
    // A 300 by 100 area leaves no room for text, so nothing is painted.
    draw_preview(painter, QSize(300, 100), load_preview(text_file, "long.txt")); // area < 0
    painter.end();
    EXPECT_EQ(canvas, before);
}

TEST(preview, pictures_fill_the_area_height_centred)
{
    // A 2:1 picture, so its width is twice its scaled height.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    preview_content content{true, picture, {}};
    QImage canvas(800, 600, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    draw_preview(painter, canvas.size(), content);
    painter.end();
    // A = 457, h = trunc(457 * 0.4 - 10) = 172, w = 344, x = (800 - 344 - 222) / 2 + 212 = 329.
    EXPECT_EQ(canvas.pixelColor(329, 84), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(329 + 343, 84 + 171), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(328, 100), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(329 + 344, 100), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(400, 84 + 172), QColor(Qt::white));
}

// The mount path ends in '/', yet the folder itself counts as on the volume.
TEST(destination, on_the_volume_means_at_or_under_a_mount_path)
{
    test_support::scratch_dir dir;
    const QString root = QString::fromStdString(dir.path().string());
    for (const char* sub : {"vol/sub/deeper", "vol2", "other"})
        ASSERT_TRUE(QDir(root).mkpath(sub));
    volume_item_s volume;
    volume.mount_path = root + "/vol/";
    EXPECT_TRUE(folder_on_volume(root + "/vol", volume));
    EXPECT_TRUE(folder_on_volume(root + "/vol/sub/deeper", volume));
    // ".." is resolved before comparing, so this path lies under vol.
    EXPECT_TRUE(folder_on_volume(root + "/other/../vol/sub", volume));
    // "vol2" starts with "vol" but is a different folder, so a name match must end at a separator.
    EXPECT_FALSE(folder_on_volume(root + "/vol2", volume));
    EXPECT_FALSE(folder_on_volume(root + "/other", volume));
    // A folder still to be made, through a link to the volume, is on it.
    ASSERT_TRUE(QFile::link(root + "/vol", root + "/other/link"));
    // The deepest existing part is resolved through the link, so a tail not yet made still counts.
    EXPECT_TRUE(folder_on_volume(root + "/other/link/new/deeper", volume));
    EXPECT_FALSE(folder_on_volume(root + "/other/new", volume));
    // An image volume's mount path names it; nothing lies under it.
    volume.mount_path = root + "/disk.img#1";
    // A mount path naming an image file has nothing under it.
    EXPECT_FALSE(folder_on_volume(root + "/other", volume));
    volume.mount_path = "/";
    // "/" has every folder under it.
    EXPECT_TRUE(folder_on_volume(root + "/other", volume));
}

} // namespace
