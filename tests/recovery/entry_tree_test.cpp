/*
 * Tests linking, marking, display filters and path building on recovered entries. scan_of lays one
 * scene out in each engine's key scheme, then link_entries fills each entry's children and
 * mark_entries sets has_files; root_entry, folder_children, file_children and shown_folder then
 * pick what is shown, and entry_file_path walks up the parents to build a path.
 */
#include "kept_entry.h"
#include "recovery/entry_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

enum class kind { folder, file, system_folder, system_file };

// The rules read only the flags, never the engine's attribute bits.
recovered_entry kept(int64_t key, int64_t parent, kind k, const char16_t* name)
{
    recovered_entry e = kept_entry(key, parent, k == kind::folder || k == kind::system_folder, name);
    // System kinds differ from plain ones only by this flag.
    e.hidden = k == kind::system_folder || k == kind::system_file;
    return e;
}

void add(recovered_entries& entries, const recovered_entry& e)
{
    entries.by_key.insert(e.key, e);
}

std::vector<int64_t> keys_of(const QList<const recovered_entry*>& entries)
{
    std::vector<int64_t> keys;
    for (const recovered_entry* e : entries)
        keys.push_back(e->key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Where each engine puts its root and its entries: FAT keys by start
// cluster, exFAT by the byte where an entry set lies, NTFS by record number
// with records 0-11 its own; the root is its own parent.
struct engine_shape {
    const char* engine;
    int64_t root;
    int64_t docs, report, old_folder, inside, empty, orphan, cycle_a, cycle_b, cycle_file, self;
    std::optional<int64_t> system_file, system_folder, below_system;
};

// No shape uses key 4242, so the orphan's parent is never found.
const engine_shape shapes[] = {
    {"fat", 0, 3, 5, 11, 13, 7, 9, 20, 21, 22, 23, {}, {}, {}},
    {"exfat", 0, 0x300040, 0x300060, 0x300080, 0x301000, 0x3000a0, 0x3000c0, 0x302000, 0x303000,
     0x302020, 0x3000e0, {}, {}, {}},
    {"ntfs", 5, 40, 41, 42, 43, 44, 45, 50, 51, 52, 53, 6, 11, 30},
};

// Root; docs holding a deleted file and a deleted folder with a file inside;
// an empty folder; a file whose folder was not kept; two folders that name
// each other as parent, one holding a file; a file that is its own parent;
// and on NTFS a system file at the top and a system folder with a file.
recovered_entries scan_of(const engine_shape& s)
{
    recovered_entries h;
    h.root_key = s.root;
    add(h, kept(s.root, s.root, kind::folder, u""));
    add(h, kept(s.docs, s.root, kind::folder, u"DOCS"));
    add(h, kept(s.report, s.docs, kind::file, u"REPORT.DOC"));
    add(h, kept(s.old_folder, s.docs, kind::folder, u"OLD"));
    add(h, kept(s.inside, s.old_folder, kind::file, u"INSIDE.TXT"));
    add(h, kept(s.empty, s.root, kind::folder, u"EMPTY"));
    add(h, kept(s.orphan, 4242, kind::file, u"ORPHAN.TXT"));
    // A and B name each other as parent, so neither chain reaches the root.
    add(h, kept(s.cycle_a, s.cycle_b, kind::folder, u"A"));
    add(h, kept(s.cycle_b, s.cycle_a, kind::folder, u"B"));
    add(h, kept(s.cycle_file, s.cycle_b, kind::file, u"FILE"));
    add(h, kept(s.self, s.self, kind::file, u"SELF"));
    if (s.system_file) {
        add(h, kept(*s.system_file, s.root, kind::system_file, u"$Bitmap"));
        add(h, kept(*s.system_folder, s.root, kind::system_folder, u"$Extend"));
        add(h, kept(*s.below_system, *s.system_folder, kind::file, u"$Quota"));
    }
    link_entries(h);
    mark_entries(h); // must end on the cycles too
    return h;
}

TEST(entry_tree, one_set_of_rules_links_marks_and_shows_each_engines_shape)
{
    for (const engine_shape& s : shapes) {
        SCOPED_TRACE(s.engine);
        const recovered_entries h = scan_of(s);
        const auto e = [&h](int64_t key) -> const recovered_entry& { return *h.by_key.constFind(key); };

        std::vector<int64_t> top = {s.docs, s.empty};
        if (s.system_file)
            top.insert(top.end(), {*s.system_file, *s.system_folder});
        std::sort(top.begin(), top.end());
        // The top level holds DOCS, EMPTY and, on NTFS, the two system entries; keys_of sorts both
        // sides, so order does not matter.
        EXPECT_EQ(keys_of(e(s.root).children), top) << "the root is not its own child, an orphan no one's";
        EXPECT_EQ(keys_of(e(s.docs).children), (std::vector<int64_t>{s.report, s.old_folder}));
        // Unlike the root, a file that is its own parent is linked as its own child.
        EXPECT_EQ(keys_of(e(s.self).children), (std::vector<int64_t>{s.self}));

        EXPECT_TRUE(e(s.root).has_files && e(s.docs).has_files && e(s.old_folder).has_files);
        // The cycle folders get has_files from FILE though no path from the root reaches them, and
        // marking still ends.
        EXPECT_TRUE(e(s.cycle_a).has_files && e(s.cycle_b).has_files);
        EXPECT_FALSE(e(s.empty).has_files);

        const recovered_entry* root = root_entry(h);
        ASSERT_EQ(root, &e(s.root));
        // EMPTY drops out because has_files is false; $Extend has files below but is flagged
        // hidden.
        EXPECT_EQ(keys_of(folder_children(*root)), (std::vector<int64_t>{s.docs}))
            << "no empty folder, no system folder even with files below";
        EXPECT_TRUE(file_children(*root).isEmpty()) << "no system file";
        EXPECT_EQ(keys_of(folder_children(e(s.docs))), (std::vector<int64_t>{s.old_folder}));
        EXPECT_EQ(keys_of(file_children(e(s.docs))), (std::vector<int64_t>{s.report}));
        if (s.system_folder) {
            EXPECT_TRUE(e(*s.system_folder).has_files);
            EXPECT_FALSE(shown_folder(e(*s.system_folder)));
        }
    }
}

TEST(entry_tree, no_root_means_no_tree)
{
    for (const engine_shape& s : shapes) {
        recovered_entries h;
        h.root_key = s.root;
        add(h, kept(s.docs, s.root, kind::folder, u"DOCS"));
        EXPECT_EQ(root_entry(h), nullptr) << s.engine;
    }
}

TEST(entry_tree, add_root_keeps_a_root_the_scan_read)
{
    recovered_entries h;
    h.root_key = 5;
    add_root(h, 0x01);
    // add_root creates the missing root as a directory that is its own parent, with the given
    // attributes.
    EXPECT_TRUE(h.by_key[5].directory);
    EXPECT_EQ(h.by_key[5].parent, 5);
    EXPECT_EQ(h.by_key[5].attributes, 0x01u);
    h.by_key[5].name = ".";
    // A root that already exists is left as it is: its name stays and no second entry appears.
    add_root(h, 0x10);
    EXPECT_EQ(h.by_key[5].name, ".");
    EXPECT_EQ(h.by_key.size(), 1);
}

TEST(entry_file_path, joins_names_from_the_top_level_down)
{
    for (const engine_shape& s : shapes) {
        SCOPED_TRACE(s.engine);
        const recovered_entries h = scan_of(s);
        struct {
            QString mount;
            int64_t key;
            std::wstring expected;
        } cases[] = {
            {"E:\\", s.inside, L"E:\\DOCS\\OLD\\INSIDE.TXT"},
            {"/media/stick/", s.report, L"/media/stick\\DOCS\\REPORT.DOC"},
            {"/img#1", s.docs, L"/img#1\\DOCS"},
        };
        for (const auto& c : cases) {
            std::wstring out = L">";
            EXPECT_EQ(entry_file_path(h, c.key, c.mount, &out), 0);
            EXPECT_EQ(out, L">" + c.expected) << "appended to what was there";
        }
    }
}

TEST(entry_file_path, fails_on_missing_parents_and_cycles)
{
    for (const engine_shape& s : shapes) {
        const recovered_entries h = scan_of(s);
        // Fails for an unkept parent, a looping parent chain, a self-parented file and a key not
        // in the scan, leaving out unchanged each time.
        for (const int64_t key : {s.orphan, s.cycle_file, s.self, int64_t(77777)}) {
            std::wstring out = L"kept";
            EXPECT_EQ(entry_file_path(h, key, "E:\\", &out), -1) << s.engine << " " << key;
            EXPECT_EQ(out, L"kept");
        }
    }
}

TEST(entry_file_path, follows_the_entry_that_now_holds_a_parents_key)
{
    // Key 3 is FAT's DOCS; renaming it and moving it under EMPTY (key 7) moves REPORT.DOC (key 5)
    // with it, since parents are looked up by key while the path is built.
    recovered_entries h = scan_of(shapes[0]);
    recovered_entry& replacement = h.by_key[3];
    replacement.name = "#ARCHIVE";
    replacement.parent = 7;
    std::wstring out;
    EXPECT_EQ(entry_file_path(h, 5, "E:", &out), 0);
    EXPECT_EQ(out, L"E:\\EMPTY\\#ARCHIVE\\REPORT.DOC");
}

TEST(entry_name, stops_at_a_zero_or_at_its_limit)
{
    const char16_t field[6] = {u'a', u'b', u'c', u'd', u'e', u'f'};
    EXPECT_EQ(entry_name(field, 6), "abcdef");
    EXPECT_EQ(entry_name(field, 4), "abcd");
    // The embedded zero ends the name before the limit of 5.
    EXPECT_EQ(entry_name(u"ab\0cd", 5), "ab");
}

} // namespace
