// Every shipped language's texts fit the buttons, labels and headers that
// show them, measured in the fonts this machine has (tools/setup.sh installs
// the ones the pages fall back on).
#include "i18n/language_file.h"
#include "i18n/language_table.h"
#include "pages/drive_window.h"
#include "pages/home_window.h"
#include "pages/image_copy_dialog.h"
#include "pages/page_style.h"
#include "pages/partition_window.h"
#include "pages/recovery_window.h"
#include "pages/volume_window.h"
#include "recording_owner.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The pages' size in the smallest main window.
const QSize page_size(794, 496);

// Each text button by name, with every text it may show.
const std::map<QString, std::vector<std::string>> button_keys = {
    {"btn_back", {"btn_back"}},
    {"btn_refresh", {"btn_refresh"}},
    {"btn_scan", {"btn_scan"}},
    {"btn_repair", {"btn_repair"}},
    {"btn_stop", {"btn_stop", "btn_start"}},
    {"btn_pause", {"btn_pause", "btn_resume", "btn_start"}},
    {"btn_recovery", {"btn_recovery"}},
    {"btn_filter", {"btn_save_result"}},
    {"btn_open_image", {"btn_open_image"}},
    {"btn_copy_image", {"btn_copy_image"}},
    {"btn_resume", {"btn_resume"}},
    {"btn_open_copy", {"copy_open_image"}},
    {"btn_close", {"btn_close"}},
};

// Room the button images' rounded ends take from the text.
constexpr int button_padding = 8;
// Room a check box's tick image and the gap after it take.
constexpr int check_box_padding = 24;

class text_fit : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        saved_texts_ = lang_texts;
        saved_names_ = lang_names;
        saved_index_ = lang_index;
        lang_texts.clear();
        for (const QString& name : {QStringLiteral("English"), QString::fromUtf8(GetParam())}) {
            QFile file(QStringLiteral(ZORVANE_LANGUAGE_FILE));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            read_language(file, name, true);
        }
        ASSERT_EQ(lang_names.value(lang_index), QString::fromUtf8(GetParam()));
        set_cut_text_observer([this](const QString& text) { cut_.insert(text); });
    }
    void TearDown() override
    {
        set_cut_text_observer({});
        lang_texts = saved_texts_;
        lang_names = saved_names_;
        lang_index = saved_index_;
    }

    // Lays the page out at its smallest and paints it with its lists.
    void paint(QWidget& page)
    {
        page.resize(page_size);
        page.grab();
    }

    // Every text button shows each of its texts whole; every label and
    // check box its text.
    void expect_widgets_fit(const QWidget& page)
    {
        for (const QPushButton* button : page.findChildren<QPushButton*>()) {
            if (button->text().isEmpty())
                continue; // an image button
            const auto keys = button_keys.find(button->objectName());
            ASSERT_NE(keys, button_keys.end()) << button->objectName().toStdString() << " has no texts listed";
            const QFontMetrics metrics(button->font());
            for (const std::string& key : keys->second)
                EXPECT_LE(metrics.horizontalAdvance(lang_text(key)) + button_padding, button->width())
                    << key << " \"" << lang_text(key).toStdString() << "\" on " << button->width() << " pixels";
        }
        for (const QCheckBox* box : page.findChildren<QCheckBox*>())
            EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(box->text()) + check_box_padding,
                      box->width())
                << box->objectName().toStdString() << " \"" << box->text().toStdString() << '"';
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            if (!label->wordWrap()) {
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
                    << label->objectName().toStdString() << " \"" << label->text().toStdString() << '"';
            }
        }
    }

    // No text of the language was cut where it was painted.
    void expect_nothing_cut()
    {
        for (const QString& text : cut_)
            ADD_FAILURE() << "cut: \"" << text.toStdString() << '"';
        cut_.clear();
    }

    recording_owner owner_;
    std::set<QString> cut_;

private:
    std::map<std::string, QString> saved_texts_;
    QStringList saved_names_;
    int saved_index_ = 0;
};

TEST_P(text_fit, on_the_home_drive_and_volume_pages)
{
    home_window_c home(&owner_);
    paint(home);
    expect_widgets_fit(home);

    QList<drive_item_s> drives{drive_item_s{}, {QStringLiteral("\\\\.\\PhysicalDrive0"), 1023ull << 30,
                                                std::make_shared<platform::disk_geometry>(), {}, {}}};
    drive_window_c drive(&owner_);
    drive.set_drive_list(drives);
    paint(drive);
    expect_widgets_fit(drive);

    // The widest sizes there are, on a volume without a label.
    QList<volume_item_s> volumes{volume_item_s{},
                                 {"\\Device\\HarddiskVolume1", "\\\\?\\Volume{1}\\", "", "FAT32", "D:\\",
                                  1023ull << 30, 1000ull << 30}};
    volume_window_c volume(&owner_);
    volume.set_volume_list(volumes);
    for (const bool deep : {false, true}) {
        owner_.deep = deep; // the heading names either scan
        paint(volume);
    }
    expect_widgets_fit(volume);
    expect_nothing_cut();
}

TEST_P(text_fit, in_the_copy_to_image_dialog)
{
    const drive_item_s drive{QStringLiteral("\\\\.\\PhysicalDrive0"), 1023ull << 30,
                             std::make_shared<platform::disk_geometry>(), {}, {}};
    image_copy_dialog_c dialog(drive, QStringLiteral("/home/user/disk.img"));
    dialog.show();
    expect_widgets_fit(dialog);
}

TEST_P(text_fit, on_the_partition_and_recovery_pages)
{
    partition_window_c partition(&owner_);
    paint(partition);
    expect_widgets_fit(partition);

    recovery_window_c recovery(&owner_);
    recovery.show();
    paint(recovery);
    expect_widgets_fit(recovery);
    expect_nothing_cut();
}

INSTANTIATE_TEST_SUITE_P(, text_fit,
                         testing::Values("English", "Deutsch", "Français", "Español", "简体中文", "繁體中文",
                                         "Italiano", "日本語", "Português", "Nederlands", "العربية"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return "language_" + std::to_string(info.index);
                         });

} // namespace
