/*
 * Exercises load_settings and save_settings in a scratch folder, with XDG_CONFIG_HOME pointed at
 * its "config" subfolder. A settings file with a [General] group holds the language and recovery
 * folder. Only when that file is absent is the registry key read; reading it creates the key's
 * file, and a valid index there picks the first-run language, which is then saved. The language
 * file supplies the chosen section's texts, with gaps filled from an English section when one
 * exists. Any input that cannot be used falls back to English and still returns 0.
 */
#include "i18n/settings.h"
#include "i18n_fixture.h"

#include <cstdlib>

namespace {

// The Deutsch section lacks btn_scan, so that text must come from English.
const char* const two_languages = "[English]\n"
                                  "btn_back=\"Back\"\n"
                                  "btn_scan=\"Scan\"\n"
                                  "[Deutsch]\n"
                                  "btn_back=\"Zur\xC3\xBC" "ck\"\n";

// The registry key lives in the scratch folder's "config", which does not
// exist until something creates the key.
class settings_store : public i18n_test {
protected:
    // The globals are cleared so a language or folder left by an earlier test cannot pass for a
    // loaded one.
    void SetUp() override
    {
        i18n_test::SetUp();
        setenv("XDG_CONFIG_HOME", scratch_.file("config").c_str(), 1);
        language.clear();
        recovery_folder.clear();
    }
    void TearDown() override
    {
        // Unsetting the variable keeps the scratch config path out of later suites.
        unsetenv("XDG_CONFIG_HOME");
        i18n_test::TearDown();
    }

    void write_registry(const std::string& text) const
    {
        // The key's file lives inside "config", which has to exist before the file can be written.
        std::filesystem::create_directory(scratch_.file("config"));
        write_file("config/Zorvane_Init.ini", text);
    }
    // The entries on disk, "key=value" lines under the [General] header.
    std::map<QString, QString> stored_settings() const
    {
        std::map<QString, QString> values;
        // This is the settings file in the scratch folder, not the registry key's file.
        std::ifstream file(scratch_.file("Zorvane.ini"));
        std::string line;
        while (std::getline(file, line)) {
            const size_t equals = line.find('=');
            // Splitting at the first '=' keeps any later '=' in the value. The header and lines
            // without '=' are skipped.
            if (line != "[General]" && equals != std::string::npos)
                values[QString::fromStdString(line.substr(0, equals))] =
                    QString::fromStdString(line.substr(equals + 1));
        }
        return values;
    }
};

TEST_F(settings_store, first_run_without_anything_is_english_and_writes_no_file)
{
    write_language_file(two_languages);
    ASSERT_EQ(load_settings(), 0);

    EXPECT_EQ(language, "English");
    EXPECT_EQ(lang_text("btn_back"), "Back");
    // A first run that falls back to English leaves no settings file behind.
    EXPECT_FALSE(exists("Zorvane.ini"));
    // Reading the registry creates its key, empty.
    EXPECT_TRUE(exists("config/Zorvane_Init.ini"));
    EXPECT_EQ(std::filesystem::file_size(scratch_.file("config/Zorvane_Init.ini")), 0u);
}

struct registry_case {
    const char* key_file;
    const char* language; // none: falls back to English without a settings file
};

class registry_fallback : public settings_store,
                          public ::testing::WithParamInterface<registry_case> {};

TEST_P(registry_fallback, names_the_language_of_a_first_run)
{
    const registry_case& c = GetParam();
    // The registry holds an index: 1 to 11 name the languages in the order listed below. A valid
    // one is written to the settings file as the language name.
    write_registry(c.key_file);
    ASSERT_EQ(load_settings(), 0);
    if (!c.language) {
        EXPECT_EQ(language, "English");
        EXPECT_FALSE(exists("Zorvane.ini"));
        return;
    }
    EXPECT_EQ(language, c.language);
    // A first run stores only the language key, with no recovery_folder line.
    EXPECT_EQ(stored_settings(), (std::map<QString, QString>{{"language", c.language}}));
}

// The [General] header is optional. Out-of-range indexes (0, 12, -2), a value beyond 32 bits that
// would read as 2 if cut short, a name instead of a number, another key and an empty file all fall
// back.
INSTANTIATE_TEST_SUITE_P(, registry_fallback, ::testing::Values(
    registry_case{"language=1\n", "English"},
    registry_case{"[General]\nlanguage=2\n", "Deutsch"},
    registry_case{"language=3\n", "Español"},
    registry_case{"language=4\n", "Français"},
    registry_case{"language=5\n", "Italiano"},
    registry_case{"language=6\n", "日本語"},
    registry_case{"language=7\n", "简体中文"},
    registry_case{"language=8\n", "繁體中文"},
    registry_case{"language=9\n", "Nederlands"},
    registry_case{"language=10\n", "Português"},
    registry_case{"language=0\n", nullptr},
    registry_case{"language=11\n", "العربية"},
    registry_case{"language=12\n", nullptr},
    registry_case{"language=-2\n", nullptr},
    registry_case{"language=4294967298\n", nullptr},
    registry_case{"language=Deutsch\n", nullptr},
    registry_case{"other=2\n", nullptr},
    registry_case{"", nullptr}
));

TEST_F(settings_store, a_registry_that_cannot_be_created_falls_back_to_english)
{
    // A plain file named "config" keeps the key from being created. Loading still succeeds, in
    // English, without writing a settings file.
    write_file("config", "a file where the folder should be");
    ASSERT_EQ(load_settings(), 0);
    EXPECT_EQ(language, "English");
    EXPECT_FALSE(exists("Zorvane.ini"));
}

TEST_F(settings_store, a_stored_language_is_loaded_and_the_registry_left_alone)
{
    write_language_file(two_languages);
    write_file("Zorvane.ini", "[General]\nlanguage=Deutsch\nrecovery_folder=/srv/found\n");
    ASSERT_EQ(load_settings(), 0);

    EXPECT_EQ(language, "Deutsch");
    EXPECT_EQ(recovery_folder, "/srv/found");
    EXPECT_EQ(lang_text("btn_back"), "Zurück");
    EXPECT_EQ(lang_text("btn_scan"), "Scan");
    // 1 is the Deutsch section's position in the language file.
    EXPECT_EQ(lang_index, 1);
    // A stored language means the registry is never read, so "config" is not even created.
    EXPECT_FALSE(exists("config"));
}

TEST_F(settings_store, a_language_without_section_gets_english_with_the_first_section_current)
{
    // The file holds a Deutsch section before English and another after it. The unknown stored
    // name gets the English texts, while index 0, the first section, is current.
    write_language_file(std::string("[Deutsch]\n") + "btn_back=\"x\"\n" + two_languages);
    write_file("Zorvane.ini", "[General]\nlanguage=Klingon\n");
    ASSERT_EQ(load_settings(), 0);
    EXPECT_EQ(lang_text("btn_back"), "Back");
    EXPECT_EQ(lang_index, 0);
}

// A file without English: the chosen language alone, or nothing at all when
// none is chosen; its first section is then the current one.
TEST_F(settings_store, a_foreign_language_file_gives_only_the_chosen_texts)
{
    // No English section exists, so only the chosen section's keys are loaded and nothing fills
    // gaps.
    write_language_file("[Deutsch]\nbtn_back=\"Zur\xC3\xBC" "ck\"\n[Fran\xC3\xA7" "ais]\nbtn_back=\"Retour\"\n");
    write_file("Zorvane.ini", "[General]\nlanguage=Fran\xC3\xA7" "ais\n");
    ASSERT_EQ(load_settings(), 0);
    EXPECT_EQ(lang_texts, (std::map<std::string, QString>{{"btn_back", "Retour"}}));
    EXPECT_EQ(lang_code(), "fr");

    // Without a settings file or a registry key, the language is English. That section does not
    // exist here, so the texts stay empty and the first section, Deutsch, is current, giving "de".
    std::filesystem::remove(scratch_.file("Zorvane.ini"));
    lang_texts.clear();
    lang_index = 0;
    ASSERT_EQ(load_settings(), 0);
    EXPECT_EQ(language, "English");
    EXPECT_TRUE(lang_texts.empty());
    EXPECT_EQ(lang_code(), "de");
}

// What start-up meets when the language file is missing or holds no sections.
TEST_F(settings_store, start_up_without_a_usable_language_file_has_empty_texts)
{
    // Neither a missing file nor these malformed bytes may yield a section, a text or a code other
    // than "en".
    const char bytes[] = "\x00\xff[\n=\"\"\n\xef\xbb\xbf[English]\na=\"1\"";
    const std::string malformed(bytes, sizeof bytes - 1);
    for (const bool missing : {true, false}) {
        lang_texts.clear();
        if (!missing)
            write_language_file(malformed);
        ASSERT_EQ(load_settings(), 0);
        EXPECT_TRUE(lang_texts.empty());
        EXPECT_TRUE(lang_names.isEmpty());
        EXPECT_EQ(lang_code(), "en");
        EXPECT_TRUE(lang_text("btn_back").isEmpty());
    }
}

// The parameter is the stored recovery folder: empty or a path.
class saved_settings : public settings_store, public ::testing::WithParamInterface<const char*> {};

TEST_P(saved_settings, hold_both_keys_and_are_read_back_by_the_next_start)
{
    const std::string folder = GetParam();
    write_language_file("[English]\n[日本語]\nbtn_back=\"戻る\"\n");
    // The recovery_folder line is written only when a folder is given.
    write_file("Zorvane.ini", "[General]\nlanguage=English\n"
                                  + (folder.empty() ? "" : "recovery_folder=" + folder + "\n"));
    ASSERT_EQ(load_settings(), 0);
    // Changing the language after loading is what save_settings must persist.
    language = "日本語";
    ASSERT_EQ(save_settings(), 0);
    // Both keys are always written, recovery_folder even when it is empty.
    EXPECT_EQ(stored_settings(), (std::map<QString, QString>{
                                     {"language", "日本語"},
                                     {"recovery_folder", QString::fromStdString(folder)}}));

    // Reloading reads the saved file. The English section is empty, so the Japanese text and the
    // code "jp" must come from the Japanese section.
    ASSERT_EQ(load_settings(), 0);
    EXPECT_EQ(language, "日本語");
    EXPECT_EQ(lang_code(), "jp");
    EXPECT_EQ(lang_text("btn_back"), "戻る");
}

INSTANTIATE_TEST_SUITE_P(, saved_settings, ::testing::Values("", "/srv/found"));

} // namespace
