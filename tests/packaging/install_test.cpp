// The program as a package installs it: `cmake --install` into a scratch
// root, run from there; the .deb CPack makes of the same files.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using test_support::scratch_dir;

namespace {

std::string text_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Output and exit status of a shell command, standard error included.
struct shell_result {
    int status;
    std::string output;
};

shell_result shell(const std::string& command)
{
    shell_result r;
    r.output = test_support::output_of("{ " + command + " ; } 2>&1; echo \"exit $?\"");
    const size_t at = r.output.rfind("exit ");
    r.status = std::stoi(r.output.substr(at + 5));
    r.output.resize(at);
    return r;
}

class installed : public ::testing::Test {
protected:
    static inline std::unique_ptr<scratch_dir> dir;
    static inline std::string usr; // the scratch root's /usr

    static void SetUpTestSuite()
    {
        dir = std::make_unique<scratch_dir>();
        const std::string root = fs::canonical(dir->path()).string() + "/root";
        if (test_support::run("DESTDIR='" + root + "' cmake --install '" ZORVANE_BUILD_DIR "' --prefix /usr >/dev/null") == 0)
            usr = root + "/usr";
    }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override { ASSERT_FALSE(usr.empty()) << "cmake --install failed"; }
};

TEST_F(installed, the_command_line_front_end_runs_from_the_scratch_root)
{
    const shell_result version = shell("'" + usr + "/bin/zorvane-cli' --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "zorvane-cli " ZORVANE_VERSION "\n");

    const shell_result help = shell("'" + usr + "/bin/zorvane-cli' --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("find-partitions DISK"), std::string::npos) << help.output;

    scratch_dir images;
    const std::string image = images.file("demo.img");
    test_support::make_sparse_file(image, 8 << 20);
    const shell_result disks = shell("ZORVANE_DISKS='" + image + "' '" + usr + "/bin/zorvane-cli' disks");
    EXPECT_EQ(disks.status, 0) << disks.output;
    EXPECT_NE(disks.output.find("demo.img"), std::string::npos) << disks.output;
}

// Started from the menu, the current folder holds none of the program's
// files: the texts come from the data folder, the settings go to the user's
// configuration folder and nothing is written where it started. Started
// from a folder that holds a language file (as run.sh starts the build
// tree's program), both stay there.
TEST_F(installed, the_program_finds_its_files_and_keeps_its_settings_by_where_it_starts)
{
    for (const bool own_folder : {false, true}) {
        SCOPED_TRACE(own_folder ? "from its own folder" : "from the menu");
        scratch_dir run;
        const std::string at = fs::canonical(run.path()).string() + "/";
        const std::string texts = own_folder ? at + "start/language.ini" : usr + "/share/zorvane/language.ini";
        const std::string settings = own_folder ? at + "start/Zorvane.ini" : at + "home/.config/Zorvane/Zorvane.ini";
        for (const char* folder : {"start", "home/.config", "runtime"})
            fs::create_directories(at + folder);
        fs::permissions(at + "runtime", fs::perms::owner_all, fs::perm_options::replace);
        // A first run in German: the language left in the registry is stored at once.
        std::ofstream(at + "home/.config/Zorvane_Init.ini") << "language=2\n";
        if (own_folder)
            fs::copy_file(usr + "/share/zorvane/language.ini", at + "start/language.ini");
        test_support::make_sparse_file(at + "demo.img", 8 << 20);

        const shell_result started = shell("cd '" + at + "start' && HOME='" + at + "home' XDG_CONFIG_HOME='" + at +
                                           "home/.config' XDG_DATA_HOME='" + at + "home/.local/share' XDG_RUNTIME_DIR='" +
                                           at + "runtime' QT_QPA_PLATFORM=offscreen ZORVANE_DISKS='" + at +
                                           "demo.img' ZORVANE_DEBUG_LOG='" + at + "log' timeout 5 '" + usr +
                                           "/bin/zorvane'");
        EXPECT_EQ(started.status, 124) << "the program ended by itself: " << started.output;
        const std::string log = text_of(at + "log");
        EXPECT_NE(log.find("texts from " + texts + ", settings in " + settings), std::string::npos) << log;
        EXPECT_NE(text_of(settings).find("language=Deutsch"), std::string::npos);
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(at + "start"))
            written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        const std::vector<std::string> expected =
            own_folder ? std::vector<std::string>{"Zorvane.ini", "language.ini"} : std::vector<std::string>{};
        EXPECT_EQ(written, expected);
    }
}

// Each installed file the desktop reads passes the tool that checks its kind.
TEST_F(installed, desktop_files_pass_their_validators)
{
    const struct {
        const char* tool;
        std::string command;
    } checks[] = {
        {"desktop-file-validate", "desktop-file-validate '" + usr + "/share/applications/org.zorvane.Zorvane.desktop'"},
        {"appstreamcli", "appstreamcli validate --no-net '" + usr + "/share/metainfo/org.zorvane.Zorvane.metainfo.xml'"},
        {"mandoc", "gzip -dc '" + usr + "/share/man/man1/zorvane-cli.1.gz' | mandoc -Tlint"},
        {"mandoc", "gzip -dc '" + usr + "/share/man/man1/zorvane.1.gz' | mandoc -Tlint"},
    };
    for (const auto& c : checks) {
        if (!test_support::can_check_with(c.tool))
            continue;
        const shell_result r = shell(c.command);
        EXPECT_EQ(r.status, 0) << c.command << "\n" << r.output;
    }
    // Each icon is as large as the folder it lies in says.
    for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64"}) {
        const shell_result r =
            shell("identify -format %wx%h '" + usr + "/share/icons/hicolor/" + size + "/apps/zorvane.png'");
        EXPECT_EQ(r.output, size);
    }
}

// The .deb holds the installed files, depends on the libraries the programs
// link, and lintian finds no error in it.
TEST(debian_package, depends_on_its_libraries_and_runs_once_unpacked)
{
    if (const std::string tool = test_support::missing_program({"cpack", "dpkg-shlibdeps", "dpkg-deb"}); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    const shell_result packed =
        shell("cd '" + dir.path().string() + "' && cpack -G DEB --config '" ZORVANE_BUILD_DIR "/CPackConfig.cmake'");
    ASSERT_EQ(packed.status, 0) << packed.output;
    std::string deb;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".deb")
            deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << packed.output;

    const shell_result depends = shell("dpkg-deb -f '" + deb + "' Depends");
    for (const char* library : {"libqt6widgets6", "libqt6dbus6", "libc6", "libstdc++6"})
        EXPECT_NE(depends.output.find(library), std::string::npos) << depends.output;

    const shell_result unpacked = shell("dpkg -x '" + deb + "' '" + dir.file("root") + "' && '" +
                                        dir.file("root") + "/usr/bin/zorvane-cli' --version");
    EXPECT_EQ(unpacked.output, "zorvane-cli " ZORVANE_VERSION "\n");

    if (!test_support::have_program("lintian"))
        return test_support::skip_missing("lintian");
    const shell_result lint = shell("lintian --fail-on error '" + deb + "'");
    EXPECT_EQ(lint.status, 0) << lint.output;
}

} // namespace
