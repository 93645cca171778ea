// The files the user ticks, kept by entry across folders, and their export:
// into the folders of the results, with the times the scan found.
#include "fat_only_disk.h"
#include "kept_entry.h"
#include "ntfs_builder.h"
#include "recovery/export_files.h"
#include "recovery/file_ticks.h"
#include "recovery/scan_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

using test_support::scratch_dir;

namespace {

// Entries are stored by key. `parent` is the key of the holding folder, so the nested_results
// chains below all end at key 0.
void add_entry(recovered_entries& entries, int64_t key, int64_t parent, bool folder, const char16_t* name)
{
    entries.by_key.insert(key, kept_entry(key, parent, folder, name));
}

// "/" holds top.txt and folder a; a holds a1 and folder b; b holds b1, b2.
struct nested_results {
    recovered_entries entries;
    result_tree tree;
    // Indices into tree.folders() of the folders named "a" and "b". Both stay 0 if the name is not
    // found, and the tests use index 0 as the top folder.
    size_t a = 0, b = 0;

    nested_results()
    {
        // Key 0 is a folder with an empty name and is its own parent: the top that 10 and 20 hang
        // from directly, and 21, 30, 31 and 32 through a and b.
        add_entry(entries, 0, 0, true, u"");
        add_entry(entries, 10, 0, false, u"top.txt");
        add_entry(entries, 20, 0, true, u"a");
        add_entry(entries, 21, 20, false, u"a1.txt");
        add_entry(entries, 30, 20, true, u"b");
        add_entry(entries, 31, 30, false, u"b1.txt");
        add_entry(entries, 32, 30, false, u"b2.txt");
        // Both passes run over the filled set before result_tree::of_entries reads it, so the tree
        // is built from linked and marked entries.
        link_entries(entries);
        mark_entries(entries);
        tree = result_tree::of_entries(entries);
        // The tree decides the folder order, so a and b are looked up by name rather than assumed.
        for (size_t i = 0; i < tree.folders().size(); ++i) {
            if (tree.folders()[i].name == "a")
                a = i;
            else if (tree.folders()[i].name == "b")
                b = i;
        }
    }
};

// Pairs each chosen file's path as the tree shows it with its id. Sorting makes the comparison
// independent of the order chosen() returns.
std::vector<std::pair<QString, int64_t>> listed(const result_tree& tree,
                                                const std::vector<chosen_file>& files)
{
    std::vector<std::pair<QString, int64_t>> out;
    for (const chosen_file& file : files)
        out.emplace_back(listed_path(tree, file), file.item.id);
    std::sort(out.begin(), out.end());
    return out;
}

// Ticks are held by entry id, not by row position. Id 99 is not in the tree, so it is not known
// and chosen() lists only 21 and 31, each under its full folder path.
TEST(file_ticks, are_kept_by_entry_whichever_folder_shows_them)
{
    const nested_results r;
    file_ticks ticks(r.tree);
    EXPECT_FALSE(ticks.any());
    ticks.set_file(21, true);
    ticks.set_file(31, true);
    ticks.set_file(99, true); // not in the results
    EXPECT_FALSE(ticks.knows(99));
    EXPECT_TRUE(ticks.ticked(21) && ticks.ticked(31));
    EXPECT_EQ(listed(r.tree, ticks.chosen(r.tree)),
              (std::vector<std::pair<QString, int64_t>>{{"/a/a1.txt", 21}, {"/a/b/b1.txt", 31}}));
}

TEST(file_ticks, a_folder_ticks_everything_below_it_and_shows_how_much_is_ticked)
{
    const nested_results r;
    // b is left at 0 when no folder named "b" is found, so this also catches a failed lookup, and
    // it keeps a and b distinct.
    ASSERT_GT(r.b, r.a);
    file_ticks ticks(r.tree);
    struct step {
        const char* what;
        std::function<void(file_ticks&)> change;
        Qt::CheckState top, a, b;
    };
    const step steps[] = {
        {"nothing", [](file_ticks&) {}, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
        {"one file in b", [](file_ticks& t) { t.set_file(32, true); }, Qt::PartiallyChecked,
         Qt::PartiallyChecked, Qt::PartiallyChecked},
        {"folder a", [&](file_ticks& t) { t.set_folder(r.a, true); }, Qt::PartiallyChecked, Qt::Checked,
         Qt::Checked},
        {"top.txt too", [](file_ticks& t) { t.set_file(10, true); }, Qt::Checked, Qt::Checked, Qt::Checked},
        {"b1 off", [](file_ticks& t) { t.set_file(31, false); }, Qt::PartiallyChecked, Qt::PartiallyChecked,
         Qt::PartiallyChecked},
        {"folder b off", [&](file_ticks& t) { t.set_folder(r.b, false); }, Qt::PartiallyChecked,
         Qt::PartiallyChecked, Qt::Unchecked},
        {"all off", [](file_ticks& t) { t.set_folder(0, false); }, Qt::Unchecked, Qt::Unchecked,
         Qt::Unchecked},
    };
    // The steps act on one file_ticks in turn, so each expected state follows from every change
    // before it. For example, after "folder a" the files a1, b1 and b2 are ticked but top.txt is
    // not, so the top folder is only partly checked.
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(ticks);
        EXPECT_EQ(ticks.folder_state(0), s.top);
        EXPECT_EQ(ticks.folder_state(r.a), s.a);
        EXPECT_EQ(ticks.folder_state(r.b), s.b);
    }
    ticks.set_folder(0, true);
    // Four files in all: top.txt, a1.txt, b1.txt and b2.txt. Folders are not among the chosen
    // files.
    EXPECT_EQ(ticks.chosen(r.tree).size(), 4u);
}

struct file_times {
    int64_t modified, accessed;
    bool operator==(const file_times&) const = default;
};

// Only whole seconds are compared. A failed stat gives {-1, -1}, so a missing file fails the
// comparison instead of matching.
file_times times_of(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {-1, -1};
    return {st.st_mtim.tv_sec, st.st_atim.tv_sec};
}

// Scans the volume, ticks everything and exports it under `to`.
export_report export_all(const volume_item_s& volume, const QString& to)
{
    // The tree is read for ticking only after the engine has finished and session.finish() has
    // run, so every found entry is in it.
    scan_session session;
    EXPECT_TRUE(session.start(volume, false));
    session.engine().wait();
    session.finish();
    file_ticks ticks(session.tree());
    // Folder index 0 is the top, so this ticks every file found.
    ticks.set_folder(0, true);
    return export_files(session.engine(), session.tree(), ticks.chosen(session.tree()), to);
}

struct exported_times : ::testing::Test {
    scratch_dir dir;
    QString out = QString::fromStdString(dir.file("out"));
    void SetUp() override
    {
        // FAT keeps local times.
        setenv("TZ", "UTC", 1);
        // Makes the TZ set just above take effect for the C time functions, so the local times FAT
        // keeps map to UTC seconds unchanged.
        tzset();
        QDir().mkpath(out);
    }
    void TearDown() override { test_support::use_disks({}); }
};

TEST_F(exported_times, a_fat_file_goes_into_its_folder_with_its_times)
{
    fat_image_builder image(4096, 1, 16);
    // Attribute 0x10 makes SUB a folder, starting at cluster 2 with size 0.
    put_short_entry(image.root_entry(0), "SUB        ", 0x10, 2, 0);
    image.set_fat(2, 0xFFFF);
    uint8_t* file = image.cluster(2);
    // A first byte of 0xE5 marks a FAT entry deleted. The export replaces the lost first letter
    // with '#', as the expected name "#ILE.TXT" shows.
    put_short_entry(file,
                    "\xE5"
                    "ILE    TXT",
                    0x20, 3, 5);                   // written 2025-03-15 12:00:00
    // The FAT date packs year minus 1980, month and day as (45<<9)|(3<<5)|20 = 23156 = 0x5A74. It
    // is stored little-endian, 0x74 then 0x5A, at offsets 18 and 19.
    file[18] = uint8_t((45 << 9) | (3 << 5) | 20); // read 2025-03-20
    file[19] = uint8_t(((45 << 9) | (3 << 5) | 20) >> 8);
    std::memcpy(image.cluster(3), "hello", 5);
    const export_report report = export_all(fat_only_disk(image, dir.file("fat.img")), out);
    EXPECT_TRUE(report.failed.empty() && report.damaged.empty());
    // Before it is read, which may set its access time.
    EXPECT_EQ(times_of(out + "/SUB/#ILE.TXT"), (file_times{1742040000, 1742428800}));
    EXPECT_EQ(test_support::read_file(dir.file("out/SUB/#ILE.TXT")),
              (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(exported_times, an_ntfs_file_gets_its_modification_and_access_times)
{
    ntfs_fixture::volume v({512, 4096, 1024, 256, 32});
    ntfs_fixture::record r(0, 2); // deleted
    // Of the three times, the export uses the second as modification time and the third as access
    // time, as the expectation below requires.
    r.standard_information(1500000000, 1600000000, 1650000000);
    // Parent record 5 is the NTFS root folder, so the file is exported straight into the output
    // folder as note.txt.
    r.file_name(ntfs_fixture::reference(5, 1), u"note.txt");
    // Attribute type 0x80 is the data, kept resident, so the content is read from the record
    // itself.
    r.resident(0x80, {'n', 'o', 't', 'e'});
    v.put(24, r);
    const ntfs_fixture::bytes volume = v.build();
    const std::string image = dir.file("ntfs.img");
    test_support::make_sparse_file(image, 0);
    test_support::write_bytes(image, 0, ntfs_fixture::mbr_disk(volume, volume.size()));
    const volume_item_s ntfs = only_disk_volume(image);
    // Guards that the disk built here is seen as NTFS before anything is exported.
    ASSERT_EQ(ntfs.file_system, QStringLiteral("NTFS"));
    const export_report report = export_all(ntfs, out);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(times_of(out + "/note.txt"), (file_times{1600000000, 1650000000}));
    EXPECT_EQ(test_support::read_file(dir.file("out/note.txt")), (std::vector<uint8_t>{'n', 'o', 't', 'e'}));
}

} // namespace
