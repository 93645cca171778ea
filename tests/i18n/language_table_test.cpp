/*
 * Checks the language helpers with lang_names and lang_index set directly. lang_code maps the
 * current name to a two-letter code regardless of case and gives "en" for unknown, inexact or
 * absent names. lang_image builds button paths in the current language's folder or in the English
 * one. lang_fill and lang_label wrap each value in Unicode isolate marks. lang_direction is
 * right-to-left only for Arabic.
 */
#include "i18n/lang_fill.h"
#include "i18n/lang_image.h"
#include "i18n_fixture.h"

namespace {

// A current language name and the code lang_code must return for it.
struct code_case {
    QString name;
    const char* code;
};

class language_codes : public i18n_test, public ::testing::WithParamInterface<code_case> {};

TEST_P(language_codes, follow_the_current_name_without_regard_to_case)
{
    // Index 1 makes the parameter the current name, with English ahead of it.
    lang_names = {"English", GetParam().name};
    lang_index = 1;
    EXPECT_EQ(lang_code(), GetParam().code);
}

// Case folding also covers non-ASCII letters, as in FRANÇAIS and PORTUGUÊS. A trailing space
// ("Deutsch ") is not trimmed and falls to "en", as do unknown and empty names.
INSTANTIATE_TEST_SUITE_P(, language_codes, ::testing::Values(
    code_case{"Deutsch", "de"}, code_case{"deutsch", "de"},
    code_case{"Français", "fr"}, code_case{"FRANÇAIS", "fr"},
    code_case{"Español", "es"}, code_case{"español", "es"},
    code_case{"简体中文", "cn"}, code_case{"繁體中文", "hk"},
    code_case{"Italiano", "it"}, code_case{"日本語", "jp"},
    code_case{"Português", "pt"}, code_case{"PORTUGUÊS", "pt"},
    code_case{"Nederlands", "nl"}, code_case{"العربية", "ar"},
    code_case{"English", "en"}, code_case{"Deutsch ", "en"},
    code_case{"Klingon", "en"}, code_case{"", "en"}
));

class language_table : public i18n_test {};

// No file, or a file without sections, leaves no current language.
TEST_F(language_table, without_a_current_language_the_code_is_english)
{
    // With no names at all the code is "en".
    EXPECT_EQ(lang_code(), "en");
    lang_names = {"Deutsch"};
    // Index 1 points past a one-name list, so there is no current language.
    lang_index = 1;
    EXPECT_EQ(lang_code(), "en");
}

// The test's resources hold a folder for "de" only.
TEST_F(language_table, button_images_come_from_the_language_folder_or_the_english_one)
{
    lang_names = {"English", "Deutsch", "Português"};
    lang_index = 1;
    // Only top_button paths carry the ":" resource prefix; start_scan and resume_recovery paths do
    // not.
    EXPECT_EQ(lang_image::top_button(2, 3), ":/images/multilang/de/btn_top23.png");
    EXPECT_EQ(lang_image::start_scan(1), "/images/multilang/de/btn_start_scan1.png");
    EXPECT_EQ(lang_image::resume_recovery(2), "/images/multilang/de/btn_resume_recovery2.png");

    // Português has no folder in the test resources, so every image comes from the English folder.
    lang_index = 2;
    EXPECT_EQ(lang_image::top_button(1, 1), ":/images/multilang/en/btn_top11.png");
    EXPECT_EQ(lang_image::start_scan(3), "/images/multilang/en/btn_start_scan3.png");
    EXPECT_EQ(lang_image::resume_recovery(1), "/images/multilang/en/btn_resume_recovery1.png");
}

} // namespace

// Each filled-in value stands apart from the sentence around it, so an
// Arabic sentence keeps its numbers and paths in their own order.
TEST_F(language_table, filled_in_values_are_isolated_and_filled_once)
{
    lang_text("free_of") = QStringLiteral("%1 متاحة من %2");
    // Values are wrapped in U+2068 and U+2069. A value "%2" is inserted as literal text and is not
    // filled a second time.
    EXPECT_EQ(lang_fill("free_of", QStringLiteral("63.00M"), QStringLiteral("%2")),
              QStringLiteral("\u206863.00M\u2069 متاحة من \u2068%2\u2069"));
    lang_text("saved") = QStringLiteral("Saved in:\n%1");
    EXPECT_EQ(lang_fill("saved", QStringLiteral("/tmp/a b")), QStringLiteral("Saved in:\n\u2068/tmp/a b\u2069"));
}

// A label ends where its value begins: one space between, whether or not
// the language's own text ends in one.
TEST_F(language_table, labelled_values_are_isolated_after_one_space)
{
    // This text ends in ":" without a space, so one space is added before the isolated value.
    lang_text("recovery_total_files") = QStringLiteral("الملفات التي عُثر عليها:");
    EXPECT_EQ(lang_label("recovery_total_files", QStringLiteral("12")),
              QStringLiteral("الملفات التي عُثر عليها: \u206812\u2069"));
    // Here the text already ends in a space, and no second one is added.
    lang_text("recovery_reading") = QStringLiteral("Entries read: ");
    EXPECT_EQ(lang_label("recovery_reading", QStringLiteral("7")), QStringLiteral("Entries read: \u20687\u2069"));
}

TEST_F(language_table, arabic_alone_is_written_right_to_left)
{
    lang_names = {"English", "العربية", "Deutsch"};
    // Index 1 (Arabic) alone is right-to-left; English and Deutsch on either side stay
    // left-to-right.
    const Qt::LayoutDirection directions[] = {Qt::LeftToRight, Qt::RightToLeft, Qt::LeftToRight};
    for (int i = 0; i < 3; ++i) {
        lang_index = i;
        EXPECT_EQ(lang_direction(), directions[i]) << i;
    }
}
