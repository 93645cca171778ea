// The folders of src/ and which of them each may include: dependencies point
// one way, from the window down to the platform, with no cycle. A new edge
// fails here first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using edges = std::map<std::string, std::set<std::string>>;

const edges allowed = {
    {"platform/bytes", {}},
    {"platform/fs", {"platform/bytes"}},
    {"platform", {"platform/bytes", "platform/fs"}},
    {"i18n", {}},
    {"resources", {}},
    {"disk", {"platform"}},
    {"partition", {"disk", "platform", "platform/bytes", "platform/fs"}},
    {"libntscan", {"platform", "platform/bytes", "platform/fs"}},
    {"libcarve", {"platform", "platform/bytes"}},
    {"recovery/fat", {"platform/bytes", "platform/fs"}},
    {"recovery/exfat", {"platform/bytes", "platform/fs"}},
    {"recovery/names", {"platform/bytes", "platform/fs", "recovery/exfat", "recovery/fat"}},
    {"recovery", {"disk", "libcarve", "libntscan", "platform", "platform/bytes", "recovery/exfat", "recovery/fat", "recovery/names"}},
    {"shell", {"disk", "i18n"}},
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

// The folders a path of edges leads around, from and back to its first;
// empty when the edges make no cycle.
std::vector<std::string> a_cycle(const edges& graph)
{
    enum class mark { unseen, on_path, done };
    std::map<std::string, mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
        marks[folder] = mark::on_path;
        path.push_back(folder);
        const auto out = graph.find(folder);
        if (out != graph.end())
            for (const std::string& next : out->second) {
                if (marks[next] == mark::on_path) {
                    cycle.assign(std::find(path.begin(), path.end(), next), path.end());
                    cycle.push_back(next);
                    return true;
                }
                if (marks[next] == mark::unseen && visit(next))
                    return true;
            }
        path.pop_back();
        marks[folder] = mark::done;
        return false;
    };
    for (const auto& [folder, targets] : graph)
        if (marks[folder] == mark::unseen && visit(folder))
            break;
    return cycle;
}

std::string joined(const std::vector<std::string>& folders)
{
    std::string text;
    for (const std::string& f : folders)
        text += (text.empty() ? "" : " -> ") + f;
    return text;
}

// Folders make a tree of layers: neither what they include nor what they may
// include leads from a folder back to itself.
TEST(layering, no_folder_depends_on_itself_through_others)
{
    EXPECT_EQ(joined(a_cycle(included_folders(ZORVANE_SOURCE_DIR))), "");
    EXPECT_EQ(joined(a_cycle(allowed)), "");
}

TEST(layering, a_cycle_is_found_and_named)
{
    EXPECT_EQ(joined(a_cycle({{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}})), "b -> c -> b");
    EXPECT_EQ(joined(a_cycle({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}})), "");
}

} // namespace
