// The folders of src/ and which of them each may include: dependencies point
// one way, from the window down to the platform. A new edge fails here first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using edges = std::map<std::string, std::set<std::string>>;

const edges allowed = {
    {"platform", {"platform/fs"}},
    {"platform/fs", {"platform"}},
    {"i18n", {}},
    {"resources", {}},
    {"disk", {"platform"}},
    {"partition", {"disk", "platform", "platform/fs"}},
    {"libntscan", {"platform", "platform/fs"}},
    {"libcarve", {"platform"}},
    {"recovery/fat", {"platform", "platform/fs"}},
    {"recovery/exfat", {"platform"}},
    {"recovery", {"disk", "libcarve", "libntscan", "platform", "recovery/exfat", "recovery/fat"}},
    {"shell", {"disk", "i18n", "recovery"}},
    {"pages", {"disk", "i18n", "partition", "platform", "recovery", "shell"}},
    {"shell/app", {"disk", "i18n", "pages", "platform", "shell"}},
    {"cli", {"disk", "partition", "platform", "recovery"}},
};

// Every folder's includes of other folders, from the quoted includes of its
// own sources ("folder/file.h").
edges included_folders(const fs::path& src)
{
    static const std::regex include(R"(^\s*#\s*include\s*"(.+)/[^/]+")");
    edges found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp")
            continue;
        const std::string folder = entry.path().parent_path().lexically_relative(src).generic_string();
        found[folder];
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, match, include) && match[1] != folder)
                found[folder].insert(match[1]);
    }
    return found;
}

TEST(layering, every_include_follows_the_allowed_matrix)
{
    for (const auto& [folder, targets] : included_folders(ZORVANE_SOURCE_DIR)) {
        const auto rule = allowed.find(folder);
        if (rule == allowed.end()) {
            ADD_FAILURE() << "src/" << folder << " has no place in the layers yet";
            continue;
        }
        for (const std::string& target : targets)
            EXPECT_TRUE(rule->second.count(target)) << "src/" << folder << " includes src/" << target;
    }
}

} // namespace
