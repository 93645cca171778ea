/*
 * Checks what read_environment takes from the process environment and how the installed user
 * folders become paths. The variables helper changes environment variables for one scope and
 * restores them, so each case starts from what the process had before.
 */
#include "platform/locations.h"
#include "platform/start_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets or unsets the variables for one case, and puts back what was there.
class variables {
public:
    explicit variables(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            // The old value is copied into a string, since setenv may overwrite the storage getenv
            // returned.
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            // A null value unsets the variable rather than setting it empty.
            value ? setenv(name, value, 1) : unsetenv(name);
        }
    }
    ~variables()
    {
        for (const auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // Not copyable, so the saved values are put back only once.
    variables(const variables&) = delete;
    variables& operator=(const variables&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

} // namespace

TEST(start_environment, the_runtime_folder_falls_back_to_the_temporary_folders)
{
    struct case_t {
        const char* runtime;
        const char* tmpdir;
        std::string expected;
    };
    // An empty XDG_RUNTIME_DIR counts as unset and TMPDIR is used; with neither set, /tmp.
    for (const case_t& c : {case_t{"/run/user/7", "/var/tmp", "/run/user/7"}, case_t{"", "/var/tmp", "/var/tmp"},
                            case_t{nullptr, nullptr, "/tmp"}}) {
        const variables set({{"XDG_RUNTIME_DIR", c.runtime}, {"TMPDIR", c.tmpdir}});
        EXPECT_EQ(platform::read_environment().runtime_folder, c.expected) << c.expected;
    }
}

TEST(start_environment, disk_images_are_named_only_when_the_list_is_set)
{
    {
        const variables set({{"ZORVANE_DISKS", ""}});
        // Set but empty stays an empty string, apart from unset, which gives nullopt.
        EXPECT_EQ(platform::read_environment().disk_images, std::optional<std::string>(""));
    }
    const variables set({{"ZORVANE_DISKS", nullptr}});
    EXPECT_EQ(platform::read_environment().disk_images, std::nullopt);
}

// The folders are the ones installed at start-up: a variable changed later
// moves nothing.
TEST(start_environment, the_data_folder_comes_from_the_folders_installed)
{
    const platform::user_folders previous = platform::current_user_folders();
    {
        const variables set({{"HOME", "/home/ann"}, {"XDG_DATA_HOME", nullptr}});
        platform::set_user_folders(platform::read_environment().folders);
    }
    // Changed after the folders were installed; the paths below still come from HOME alone.
    const variables later({{"XDG_DATA_HOME", "/elsewhere"}});
    EXPECT_EQ(platform::user_data_folder(), "/home/ann/.local/share/Zorvane");
    EXPECT_EQ(platform::mbr_backup_folder(), "/home/ann/.local/share/Zorvane/mbr-backups");
    EXPECT_EQ(platform::folder_dialog_start(), "/home/ann");

    // With a second folder given, the log goes under it, not under HOME.
    platform::set_user_folders({"/home/ann", "/data"});
    EXPECT_EQ(platform::ntfs_log_file(), "/data/Zorvane/Fennick.log");
    platform::set_user_folders({});
    EXPECT_EQ(platform::user_data_folder(), "");
    EXPECT_EQ(platform::folder_dialog_start(), "/");
    // Puts back the folders other tests found installed.
    platform::set_user_folders(previous);
}
