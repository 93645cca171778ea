/*
 * Checks the language file the program ships, copied into the scratch folder before each test. Its
 * sections must come in the fixed order of shipped_languages, starting with English. Each section
 * must map to its code and define exactly the keys in program_keys, with non-blank text that
 * decodes as UTF-8.
 */
#include "i18n/language_file.h"
#include "i18n_fixture.h"

#include <set>

namespace {

// Every key the pages and the main window look up.
const std::set<std::string> program_keys = {
    "startup_warning", "main_warning1", "main_warning2", "back_warning", "quit_warning",
    "language_warning", "menu_help", "menu_exit", "menu_language", "load_result_title",
    "home_text1", "home_text2", "home_text3",
    "drive_physical_drives", "volume_select",
    "btn_back", "btn_scan", "btn_refresh",
    "drive_size", "drive_number",
    "partition_number", "partition_fs", "partition_ss", "partition_es", "partition_text1",
    "partition_query", "partition_finished", "partition_failed", "partition_incomplete",
    "partition_query_dropped", "partition_nothing_to_write", "partition_read_only_image", "partition_backup",
    "partition_table_gpt", "partition_table_mbr", "partition_disk_shrank",
    "btn_repair", "btn_start", "btn_stop",
    "volume_logical_drives", "local_disk", "recovery_free", "scan_nosel_warning",
    "volume_select_deleted", "volume_select_deep", "volume_none_found", "partition_none_found",
    "disk_unreadable", "help_unavailable", "folder_unavailable",
    "recovery_name", "recovery_date1", "recovery_date2", "checkbox",
    "btn_pause", "btn_resume", "btn_recovery", "btn_save_result", "raw_progress",
    "recovery_reading", "recovery_total_files", "deep_scan_query", "recovery_check_warning",
    "recovery_same_volume_warning", "recovery_select", "recovery_failed_files",
    "recovery_unreadable_sectors", "recovery_damaged_files",
    "deep_scan_offer", "recovery_volume_unreadable", "recovery_written_files", "recovery_open_folder",
    "recovery_load_unreadable", "recovery_load_not_result", "recovery_load_volume_absent",
    "recovery_discard_results", "recovery_saved",
    "recovery_save_failed", "recovery_found_nothing", "recovery_hide_live", "recovery_live_hidden",
    "preview_file_kind", "preview_data_file",
    "drive_left_out_open", "drive_left_out_changed", "drive_left_out_geometry",
    "btn_open_image", "btn_copy_image", "drive_open_image_title", "drive_image_unopenable", "copy_save_title",
    "copy_title", "copy_cell_rescued", "copy_cell_not_tried", "copy_cell_bad", "copy_cell_reading",
    "copy_rescued", "copy_bad_areas", "copy_rate", "copy_last_good_read", "copy_time_left", "copy_running",
    "copy_done", "copy_stopped", "copy_write_failed", "copy_open_image", "btn_close", "copy_refused_is_disk",
    "copy_refused_on_disk", "copy_refused_map_unreadable", "copy_refused_map_other_disk",
    "copy_refused_map_without_image", "copy_refused_output_exists", "copy_short_of_room",
};

// A section name as it appears in the file and the code lang_code must give when it is current.
struct shipped_language {
    QString name;
    const char* code;
};

// The order here is the order lang_names must have after loading.
const shipped_language shipped_languages[] = {
    {"English", "en"}, {"Deutsch", "de"}, {"Français", "fr"}, {"Español", "es"},
    {"简体中文", "cn"}, {"繁體中文", "hk"}, {"Italiano", "it"}, {"日本語", "jp"},
    {"Português", "pt"}, {"Nederlands", "nl"}, {"العربية", "ar"},
};

class shipped_language_file : public i18n_test {
protected:
    void SetUp() override
    {
        i18n_test::SetUp();
        // The build supplies the shipped file's path. Copying it as language.ini in the scratch
        // folder lets the loader find it there.
        std::filesystem::copy_file(ZORVANE_LANGUAGE_FILE, scratch_.file("language.ini"));
    }
};

TEST_F(shipped_language_file, offers_the_languages_in_order_english_first)
{
    // The second argument is false here, in contrast to true in the per-section test below.
    ASSERT_EQ(load_language("English", false), 0);
    QStringList names;
    for (const shipped_language& l : shipped_languages)
        names.append(l.name);
    // Whole-list equality fails on a missing, extra or reordered section.
    EXPECT_EQ(lang_names, names);
}

// Each section alone: a misspelt, missing or unreadable entry shows up here
// rather than as an English text in the middle of another language.
TEST_F(shipped_language_file, has_every_key_in_every_language)
{
    for (const shipped_language& l : shipped_languages) {
        SCOPED_TRACE(l.name.toStdString());
        // Clearing before each load keeps the previous language's keys from counting for this one.
        lang_texts.clear();
        ASSERT_EQ(load_language(l.name, true), 0);
        EXPECT_EQ(lang_code(), l.code);
        std::set<std::string> keys;
        for (const auto& [key, text] : lang_texts) {
            keys.insert(key);
            // Text made only of spaces counts as missing.
            EXPECT_FALSE(text.trimmed().isEmpty()) << key;
            // U+FFFD appears where decoding met bytes that were not valid UTF-8.
            EXPECT_FALSE(text.contains(u'\uFFFD')) << key << " is not UTF-8";
        }
        // Set equality catches both a key the program never looks up and a key the section lacks.
        EXPECT_EQ(keys, program_keys);
    }
}

} // namespace
