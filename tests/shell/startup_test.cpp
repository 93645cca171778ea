/*
 * Tests how the program starts up. The first test runs main_window_c inside the test process once
 * per table row, each row with its own scratch folder holding a chosen settings file and language
 * file, and checks the menu texts, the language list and the title-button image that result. Each
 * row clears the global language tables before load_settings so that no row sees an earlier row's
 * entries. The later tests check the help and language files installed beside ZORVANE_PROGRAM, and
 * run the program as a separate offscreen process built from program_environment: one reads its
 * debug log to see where it looks for files, the other checks that a second instance exits with
 * 255 while the first holds an flock on its lock file.
 */
#include "shell_fixture.h"

#include "i18n/settings.h"
#include "shell/app/main_window.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace shell_test;

namespace {

// Both sides are converted to one format because QImage equality also compares formats, so the
// test then turns on the pixels alone.
QImage image_of(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void write_text(const std::string& path, const std::string& text)
{
    // Opened in binary mode so the malformed rows' bytes, \x00 and \xff included, reach the file
    // exactly as given.
    std::ofstream(path, std::ios::binary) << text;
}

// The window as it comes up from whatever files lie in the current folder.
TEST(start_up, settings_and_language_file_decide_the_window_texts)
{
    // The malformed rows build their strings with an explicit length so the embedded \x00 is kept.
    // When no language file is loaded, help and exit are expected to be empty and the language
    // list to have no entries.
    const struct {
        const char* name;
        std::optional<std::string> language_file; // none: the shipped one
        // With this set and language_file empty, the shipped language.ini is copied in; with it
        // false, no language.ini is written at all.
        bool has_language_file;
        std::optional<std::string> settings_file;
        QString help;
        QString exit;
        QString first_language_listed;
        int languages;
        const char* button_folder;
    } rows[] = {
        {"no settings file", std::nullopt, true, std::nullopt, "Help", "Exit", "English", 11, "en"},
        {"German setting", std::nullopt, true, "[General]\nlanguage=Deutsch\n", "Hilfe", "Beenden", "English", 11, "de"},
        {"Japanese setting", std::nullopt, true, "[General]\nlanguage=日本語\n", "ヘルプ", "終了", "English", 11, "jp"},
        {"unknown language setting", std::nullopt, true, "[General]\nlanguage=Klingon\n", "Help", "Exit", "English",
         11, "en"},
        {"malformed settings file", std::nullopt, true, std::string("\x01\xff[[[=\n=\n", 9), "Help", "Exit",
         "English", 11, "en"},
        {"no language file", std::nullopt, false, std::nullopt, "", "", "", 0, "en"},
        {"malformed language file", std::string("[English\nmenu_help=\"Help\nmenu_exit=Exit\"\n\x00\xff[", 44), true,
         std::nullopt, "", "", "", 0, "en"},
        {"only a German section, German setting", "[Deutsch]\nmenu_help=\"Hilfe\"\nmenu_exit=\"Beenden\"\n", true,
         "[General]\nlanguage=Deutsch\n", "Hilfe", "Beenden", "Deutsch", 1, "de"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row makes a fresh folder both the current directory and XDG_CONFIG_HOME, so only
        // this row's files can be found.
        test_support::scratch_dir folder;
        std::filesystem::current_path(folder.path());
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.path().string()));
        if (r.has_language_file) {
            if (r.language_file)
                write_text(folder.file("language.ini"), *r.language_file);
            else
                std::filesystem::copy_file(ZORVANE_LANGUAGE_FILE, folder.file("language.ini"));
        }
        if (r.settings_file)
            write_text(folder.file("Zorvane.ini"), *r.settings_file);
        // These globals are cleared because they survive from the previous row; stale entries
        // would change the language count and texts.
        lang_texts.clear();
        lang_names.clear();
        lang_index = 0;

        load_settings();
        main_window_c window;

        const QList<QAction*> actions = window.popup_menu()->actions();
        // The shape of the popup menu is fixed: action 0 holds the language submenu, action 2 is
        // help and action 4 is exit.
        ASSERT_EQ(actions.size(), 5);
        EXPECT_EQ(actions[2]->text(), r.help);
        EXPECT_EQ(actions[4]->text(), r.exit);
        const QList<QAction*> languages = actions[0]->menu()->actions();
        EXPECT_EQ(languages.size(), r.languages);
        if (!languages.empty()) {
            EXPECT_EQ(languages[0]->text(), r.first_language_listed);
        }
        // For the "de" row this gives ":/images/multilang/de/btn_top11.png"; every row that falls
        // back to English expects the "en" image.
        const QString expected_button =
            QStringLiteral(":/images/multilang/%1/btn_top11.png").arg(QLatin1String(r.button_folder));
        EXPECT_EQ(image_of(window.title_buttons()[0]->pixmaps[0]), image_of(QPixmap(expected_button)));
        // Leaves the scratch folder before its destructor removes it at the end of the iteration.
        std::filesystem::current_path("/");
    }
}

// Checks the files installed beside the built program: index.html and help.css, one
// index.<code>.html for each of the ten codes (a failure names the code), and language.ini.
TEST(start_up, help_page_ships_beside_the_program_in_every_language)
{
    const std::filesystem::path program(ZORVANE_PROGRAM);
    EXPECT_TRUE(std::filesystem::is_regular_file(program.parent_path() / "help" / "index.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(program.parent_path() / "help" / "help.css"));
    for (const char* code : {"de", "fr", "es", "cn", "hk", "it", "jp", "pt", "nl", "ar"})
        EXPECT_TRUE(std::filesystem::is_regular_file(program.parent_path() / "help" /
                                                     (std::string("index.") + code + ".html")))
            << code;
    EXPECT_TRUE(std::filesystem::is_regular_file(program.parent_path() / "language.ini"));
}

// The program run on its own, off screen, with its lock and settings in
// `folder` and no real disk: the only disk is an image that does not exist.
QProcessEnvironment program_environment(const test_support::scratch_dir& folder)
{
    ::chmod(folder.path().c_str(), 0700);
    // Starts from the full system environment so that PATH and the like still hold. The folder was
    // first made 0700 because it serves as XDG_RUNTIME_DIR, and the XDG base directory rules
    // expect that folder to be private.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.file("config")));
    // none.img is never created, so the program sees no readable disk.
    environment.insert("ZORVANE_DISKS", QString::fromStdString(folder.file("none.img")));
    return environment;
}

// Started by its path from another folder, the program reads its texts from
// beside itself and keeps its settings there, never in that other folder.
TEST(start_up, started_from_another_folder_it_finds_its_files_beside_itself)
{
    test_support::scratch_dir folder;
    QProcessEnvironment environment = program_environment(folder);
    environment.insert("ZORVANE_DEBUG_LOG", QString::fromStdString(folder.file("debug.log")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(folder.path().string()));
    program.start(ZORVANE_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());
    // The program is killed as soon as the log file appears; wait_until polls this condition.
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folder.file("debug.log")); }));
    program.kill();
    program.waitForFinished(20000);

    const std::vector<uint8_t> log = test_support::read_file(folder.file("debug.log"));
    const std::string said(log.begin(), log.end());
    // canonical gives the absolute path with symlinks resolved, so it matches the path the program
    // prints. The working directory is the scratch folder, so a match shows the program ignores
    // that folder. The expected text reads, for example, "texts from /b/language.ini, settings in
    // /b/Zorvane.ini".
    const std::string beside = std::filesystem::canonical(std::filesystem::path(ZORVANE_PROGRAM).parent_path());
    EXPECT_NE(said.find("texts from " + beside + "/language.ini, settings in " + beside + "/Zorvane.ini"),
              std::string::npos)
        << said;
}

// Whether process `pid` holds an flock on `path`, as the kernel lists it.
bool holds_lock(qint64 pid, const std::string& path)
{
    // A line in /proc/locks names the lock type, the owner's pid between spaces, and
    // "major:minor:inode". Searching for ":" + inode + " " (for example ":1234 ") matches the
    // inode field exactly rather than a prefix of a longer number.
    struct stat info {};
    // A lock file that does not exist yet yields false, so the caller simply keeps polling.
    if (::stat(path.c_str(), &info) != 0)
        return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(" " + std::to_string(pid) + " ") != std::string::npos
            && line.find(inode) != std::string::npos)
            return true;
    return false;
}

TEST(start_up, a_second_instance_exits_at_once_with_minus_one)
{
    test_support::scratch_dir folder;
    const QProcessEnvironment environment = program_environment(folder);

    auto start = [&](QProcess& process) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(folder.path().string()));
        process.start(ZORVANE_PROGRAM, {});
        return process.waitForStarted();
    };
    QProcess first;
    ASSERT_TRUE(start(first));
    // Waiting until the first instance holds the flock ensures the second one is started while the
    // lock is taken.
    ASSERT_TRUE(wait_until([&] { return holds_lock(first.processId(), folder.file("Zorvane.lock")); }));

    QProcess second;
    ASSERT_TRUE(start(second));
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // An exit code of 255 is how -1 shows up as an 8-bit process exit status.
    EXPECT_EQ(second.exitCode(), 255);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    // The refused second start must leave the first instance running.
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(20000);
}

} // namespace
