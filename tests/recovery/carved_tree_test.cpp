// The tree of carved results with files left out: a folder whose files are
// all hidden goes, with the folders that led only to it; the others keep
// their place and their parents, and the hidden files are counted.
#include "recovery/result_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

raw_file_s record(int64_t index, const char* extension)
{
    raw_file_s r;
    r.index = index;
    r.offset = index * 4096;
    r.size = 100;
    std::memcpy(r.extension, extension, std::strlen(extension));
    return r;
}

// Each folder's path, then the names of the files it shows.
std::vector<std::string> listing(const result_tree& tree)
{
    std::vector<std::string> lines;
    folder_paths paths(tree);
    for (size_t i = 0; i < tree.folders().size(); ++i) {
        std::string line = paths.of(i).toStdString() + ':';
        for (const recovery_item_s& row : tree.rows(i))
            line += ' ' + row.name.toStdString();
        lines.push_back(line);
    }
    return lines;
}

TEST(carved_tree, hidden_files_and_the_folders_left_empty_are_left_out)
{
    // 0 /a.jpg, 1 /A/B/b.jpg, 2 /A/c.jpg, 3 /A/D/d.png, 4 unnamed jpg, 5 unnamed png.
    const std::vector<raw_file_s> records = {record(0, "jpg"), record(1, "jpg"), record(2, "jpg"),
                                             record(3, "png"), record(4, "jpg"), record(5, "png")};
    const auto origin = [](const char* folder, const char* name) {
        carved_origin o;
        o.folder = QString::fromLatin1(folder);
        o.name = QString::fromLatin1(name);
        o.source = QStringLiteral("fat");
        return std::optional<carved_origin>(o);
    };
    carved_origins origins;
    origins.assign(records,
                   {origin("", "a.jpg"), origin("/A/B", "b.jpg"), origin("/A", "c.jpg"), origin("/A/D", "d.png"),
                    std::nullopt, std::nullopt},
                   {});
    const result_tree::carved_groups groups = {{"jpg", {0, 1, 2, 4}}, {"png", {3, 5}}};
    const auto marks = [](std::initializer_list<int> hidden) {
        std::vector<uint8_t> m(6, 0);
        for (const int i : hidden)
            m[size_t(i)] = 1;
        return m;
    };
    const struct {
        const char* what;
        carved_layout layout;
        std::vector<uint8_t> hidden;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing marked", carved_layout::by_origin, {},
         {"/: a.jpg", "/A: c.jpg", "/A/B: b.jpg", "/A/D: d.png", "/jpg: 00000004.jpg", "/png: 00000005.png"}},
        {"a folder's only file", carved_layout::by_origin, marks({1}),
         {"/: a.jpg", "/A: c.jpg", "/A/D: d.png", "/jpg: 00000004.jpg", "/png: 00000005.png"}},
        {"a parent's own file: it stays for its subfolders", carved_layout::by_origin, marks({2, 0}),
         {"/:", "/A:", "/A/B: b.jpg", "/A/D: d.png", "/jpg: 00000004.jpg", "/png: 00000005.png"}},
        {"all of a subtree", carved_layout::by_origin, marks({1, 2, 3}),
         {"/: a.jpg", "/jpg: 00000004.jpg", "/png: 00000005.png"}},
        {"everything: \"/\" stays", carved_layout::by_origin, marks({0, 1, 2, 3, 4, 5}), {"/:"}},
        {"by type", carved_layout::by_type, marks({3, 5, 0}),
         {"/:", "/jpg: 00000001.jpg 00000002.jpg 00000004.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const result_tree tree = result_tree::of_carved(records, groups, origins, c.layout, c.hidden);
        std::vector<std::string> lines = listing(tree);
        if (c.layout == carved_layout::by_type) // the groups come in the container's order
            std::sort(lines.begin() + 1, lines.end());
        EXPECT_EQ(lines, c.expected);
        size_t marked = 0;
        for (const uint8_t m : c.hidden)
            marked += m;
        EXPECT_EQ(tree.hidden(), marked);
        for (size_t i = 0; i < tree.folders().size(); ++i)
            EXPECT_LT(tree.folders()[i].parent, int(i)); // parents first, as the page builds them
    }
}

} // namespace
