#include "disk/volume_list.h"
#include "fat_only_disk.h"
#include "recovery/fat/fat_clock.h"
#include "recovery/fat_recovery.h"
#include "recovery/raw_recovery.h"
#include "recovery/result_tree.h"
#include "damaged_image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

using test_support::scratch_dir;

namespace {

void set_created(uint8_t* entry, uint16_t date, uint16_t time)
{
    entry[14] = uint8_t(time);
    entry[15] = uint8_t(time >> 8);
    entry[16] = uint8_t(date);
    entry[17] = uint8_t(date >> 8);
}

// A bare FAT16 image as the only disk; scans it with the engine.
struct fat_engine : ::testing::Test {
    scratch_dir dir;
    std::string path = dir.file("fat.img");
    fat_recovery_c engine;

    // The image as the only disk, the engine reset and given its volume.
    void prepare(const fat_image_builder& image)
    {
        const volume_item_s volume = fat_only_disk(image, path);
        engine.reset();
        engine.set_volume(volume);
    }
    void scan(const fat_image_builder& image)
    {
        prepare(image);
        engine.start();
        ASSERT_TRUE(engine.wait(120000));
    }
    // "folder name" for every file row of the tree the results make.
    std::set<std::string> listed_files() const
    {
        std::set<std::string> listed;
        const result_tree tree = result_tree::of_entries(engine.entries());
        for (size_t i = 0; i < tree.folders().size(); ++i)
            for (const recovery_item_s& row : tree.rows(i))
                listed.insert((tree.path(i) + ' ' + row.name).toStdString());
        return listed;
    }
    // A volume whose root holds one deleted file, F.TXT at cluster 3.
    static fat_image_builder image_with_file()
    {
        fat_image_builder image(4096, 1, 16);
        put_short_entry(image.root_entry(0), "\xE5" "F      TXT", 0x20, 3, 5);
        return image;
    }
    const recovered_entry* at(int64_t key) const
    {
        const auto it = engine.entries().by_key.constFind(key);
        return it == engine.entries().by_key.cend() ? nullptr : &*it;
    }
    void TearDown() override { test_support::use_disks({}); }
};

} // namespace

TEST_F(fat_engine, entries_sharing_a_start_cluster_follow_the_storing_rules)
{
    fat_image_builder image(8192, 1, 64);
    struct row {
        const char* name;
        uint8_t attributes;
        uint32_t cluster;
        uint16_t created_date;
    };
    // Raw short names; 0xE5 marks the deleted ones.
    const row rows[] = {
        {"\xE5" "OLDER  TXT", 0x20, 10, 0x5000},  // deleted file, then a later one: the later wins
        {"\xE5" "NEWER  TXT", 0x20, 10, 0x5100},
        {"\xE5" "FIRST  TXT", 0x20, 11, 0x5000},  // equal times: the first stays
        {"\xE5" "SECOND TXT", 0x20, 11, 0x5000},
        {"LIVE       ", 0x10, 12, 0x5000},     // a live directory is never replaced by a deleted one
        {"\xE5" "GONE      ", 0x10, 12, 0x5800},
        {"\xE5" "FILE   TXT", 0x20, 13, 0x5000},  // a live directory found later replaces a file
        {"LATER      ", 0x10, 13, 0x4000},
        {"ALIVE   TXT", 0x20, 14, 0x5000},     // live files are not kept
        {"\xE5" "EMPTY  TXT", 0x20, 0, 0x5000},   // nor entries that point nowhere
    };
    unsigned slot = 0;
    for (const row& r : rows) {
        uint8_t* entry = image.root_entry(slot++);
        put_short_entry(entry, std::string(r.name, 11), r.attributes, r.cluster, 100);
        set_created(entry, r.created_date, 0);
    }
    scan(image);
    ASSERT_NE(at(10), nullptr);
    EXPECT_EQ(at(10)->name, "#NEWER.TXT");
    EXPECT_EQ(at(11)->name, "#FIRST.TXT");
    EXPECT_EQ(at(12)->name, "LIVE");
    EXPECT_EQ(at(13)->name, "LATER");
    EXPECT_EQ(at(14), nullptr);
    EXPECT_EQ(engine.files_found(), 2); // the deleted files kept: #NEWER and #FIRST, no folder
    EXPECT_EQ(engine.entries().by_key.size(), 5);           // with the root
}

// A long name comes back whole where deletion left its slots; a short name
// keeps every character but the one the deletion mark took.
TEST_F(fat_engine, deleted_entries_are_named_by_what_deletion_left)
{
    fat_image_builder image(4096, 1, 16);
    uint8_t* folder = image.root_entry(1);
    put_short_entry(folder, "HOLIDAY    ", 0x10, 2, 0);
    delete_entry(folder, put_long_name(folder, u"Holiday"));
    uint8_t* report = image.root_entry(4);
    put_short_entry(report, "QUARTE~1DOC", 0x20, 3, 10);
    delete_entry(report, put_long_name(report, u"Quarterly Report.docx")); // 2 slots
    put_short_entry(image.cluster(2), "\xE5" "EPORT  DOC", 0x20, 4, 10);
    scan(image);
    ASSERT_TRUE(at(2) && at(3) && at(4));
    EXPECT_EQ(at(2)->name, "Holiday");
    EXPECT_EQ(at(3)->name, "Quarterly Report.docx");
    EXPECT_EQ(at(4)->name, "#EPORT.DOC");
}

// Damage and entries that share a cluster hide no deleted file: a blank
// entry before it, a live folder cross-linked to its ancestor, a deleted file
// on a live folder's cluster, a live folder found after a deleted file on
// its cluster. In each, the live folder A at cluster 2 holds the deleted F.TXT
// after an entry the case may replace.
TEST_F(fat_engine, no_deleted_file_is_hidden_by_entries_around_it)
{
    auto folder = [](uint8_t* entry, const char* name, uint32_t cluster) {
        put_short_entry(entry, name, 0x10, cluster, 0);
    };
    const struct {
        const char* what;
        std::function<void(fat_image_builder& image)> lay_out;
    } cases[] = {
        {"a blank entry before it",
         [&](fat_image_builder& image) {
             folder(image.root_entry(0), "A          ", 2);
             put_short_entry(image.cluster(2), "           ", 0x20, 9, 1);
         }},
        {"a live folder cross-linked to its grandparent",
         [&](fat_image_builder& image) {
             folder(image.root_entry(0), "A          ", 2);
             folder(image.cluster(2), "B          ", 3);
             image.set_fat(3, 0xFFFF);
             folder(image.cluster(3), "LOOP       ", 2);
         }},
        {"a later deleted file on a live folder's cluster",
         [&](fat_image_builder& image) {
             folder(image.root_entry(0), "A          ", 2);
             put_short_entry(image.root_entry(1), "\xE5" "LATER  TXT", 0x20, 2, 5);
             set_created(image.root_entry(1), 0x7000, 0);
         }},
        {"a live folder after a deleted file on its cluster",
         [&](fat_image_builder& image) {
             put_short_entry(image.root_entry(0), "\xE5" "OLD    TXT", 0x20, 2, 5);
             folder(image.root_entry(1), "A          ", 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fat_image_builder image(4096, 1, 16);
        image.set_fat(2, 0xFFFF);
        put_short_entry(image.cluster(2), "\xE5" "EMPTY  TXT", 0x20, 0, 0); // not listed
        put_short_entry(image.cluster(2) + 32, "\xE5" "F      TXT", 0x20, 5, 5);
        c.lay_out(image);
        scan(image);
        EXPECT_EQ(listed_files().count("/A #F.TXT"), 1u);
        EXPECT_LT(engine.entries_read(), 20);
    }
}

TEST_F(fat_engine, a_deep_chain_of_deleted_folders_is_walked_without_recursion)
{
    // 5,000 nested directories, one cluster each, a deleted file at the bottom,
    // walked on a stack far smaller than a recursive walk of them would need.
    constexpr uint32_t depth = 5000;
    engine.setStackSize(256 * 1024);
    scan(deleted_folder_chain(depth));
    EXPECT_EQ(engine.entries().by_key.size(), qsizetype(depth + 2));
    const result_tree tree = result_tree::of_entries(engine.entries());
    ASSERT_EQ(tree.folders().size(), size_t(depth + 1));
    EXPECT_EQ(tree.rows(tree.folders().size() - 1).size(), 1u);
    std::wstring where;
    EXPECT_EQ(engine.file_path(3 + depth, &where), 0);
}

TEST_F(fat_engine, a_folder_pointing_back_at_its_ancestor_is_not_walked_again)
{
    fat_image_builder image(4096, 1, 16);
    put_short_entry(image.root_entry(0), "\xE5" "A         ", 0x10, 2, 0);
    image.set_fat(2, 0xFFFF);
    put_short_entry(image.cluster(2), "\xE5" "LOOP      ", 0x10, 2, 0);
    put_short_entry(image.cluster(2) + 32, "\xE5" "F      TXT", 0x20, 3, 5);
    scan(image);
    EXPECT_EQ(engine.entries().by_key.size(), 3);
    EXPECT_LT(engine.entries_read(), 10);
}

// A volume that cannot be opened scans to nothing, not to the volume of the
// scan before.
TEST_F(fat_engine, a_volume_it_cannot_open_scans_to_nothing)
{
    scan(image_with_file());
    ASSERT_EQ(listed_files(), std::set<std::string>{"/ #F.TXT"});
    volume_item_s gone = fat_only_disk(image_with_file(), path);
    gone.volume_name = "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\";
    engine.reset();
    engine.set_volume(gone);
    engine.start();
    ASSERT_TRUE(engine.wait(120000));
    EXPECT_EQ(engine.entries().by_key.size(), 1);
    EXPECT_EQ(engine.recover_file(3, QString::fromStdString(dir.file("out"))), -1);
}

// A partition past 2 TiB is read where it lies, not at its start sector
// modulo 2^32, where another volume waits.
TEST_F(fat_engine, a_volume_past_2_tib_is_read_where_it_lies)
{
    if (!test_support::have_program("sfdisk"))
        return test_support::skip_missing("sfdisk");
    const uint64_t beyond = (uint64_t(1) << 32) + 2048;
    const std::string big = dir.file("big.img");
    test_support::make_sparse_file(big, (beyond + 8192) * 512);
    const std::string table = "label: gpt\nstart=" + std::to_string(beyond) + ", size=4096\n";
    ASSERT_EQ(test_support::run("printf '" + table + "' | sfdisk -q '" + big + "'"), 0);
    fat_image_builder far = image_with_file();
    far.write_file({3}, pattern(5, 7));
    test_support::write_bytes(big, beyond * 512, far.bytes);
    fat_image_builder near(4096, 1, 16);
    put_short_entry(near.root_entry(0), "\xE5" "NEAR   TXT", 0x20, 4, 5);
    test_support::write_bytes(big, 2048 * 512, near.bytes);
    engine.reset();
    engine.set_volume(only_disk_volume(big));
    engine.start();
    ASSERT_TRUE(engine.wait(120000));
    EXPECT_EQ(listed_files(), std::set<std::string>{"/ #F.TXT"});
    const std::string out = dir.file("out");
    ASSERT_EQ(engine.recover_file(3, QString::fromStdString(out)), recovered);
    EXPECT_EQ(test_support::read_file(out), pattern(5, 7));
}

// Each engine reads its own volume: two scans at once, then each recovers
// its own files.
TEST_F(fat_engine, two_volumes_are_scanned_at_once)
{
    constexpr unsigned files = 1000;
    std::string paths[2];
    for (unsigned v = 0; v < 2; ++v) {
        fat_image_builder image(8192, 1, 1024);
        for (unsigned i = 0; i < files; ++i) {
            const std::string name = "\xE5" + std::string(1, char('A' + v)) + std::to_string(1000 + i);
            put_short_entry(image.root_entry(i), name + std::string(8 - name.size(), ' ') + "BIN", 0x20,
                            10 + i, 500);
            image.write_file({10 + i}, pattern(500, v * files + i));
        }
        paths[v] = dir.file("volume" + std::to_string(v) + ".img");
        image.save(paths[v]);
    }
    test_support::use_disks({paths[0], paths[1]});
    enumerate_volumes();
    ASSERT_EQ(volume_list().size(), 3);

    fat_recovery_c engines[2];
    std::atomic<int> ended{0};
    for (unsigned v = 0; v < 2; ++v) {
        engines[v].set_volume(volume_list()[int(v) + 1]);
        QObject::connect(&engines[v], &QThread::finished, &engines[v],
                         [&] { ended.fetch_add(1, std::memory_order_acq_rel); }, Qt::DirectConnection);
    }
    for (fat_recovery_c& e : engines)
        e.start();
    while (ended.load(std::memory_order_acquire) < 2)
        QThread::yieldCurrentThread();
    for (fat_recovery_c& e : engines)
        e.wait();

    const std::string out = dir.file("out");
    for (unsigned v = 0; v < 2; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(engines[v].files_found(), files);
        for (unsigned i : {0u, files / 2, files - 1}) {
            const std::string name = "#" + std::string(1, char('A' + v)) + std::to_string(1000 + i) + ".BIN";
            EXPECT_EQ(engines[v].entries().by_key[10 + i].name, QString::fromStdString(name));
            ASSERT_EQ(engines[v].recover_file(10 + i, QString::fromStdString(out)), recovered);
            EXPECT_EQ(test_support::read_file(out), pattern(500, v * files + i));
        }
    }
}

// A deleted file is read from its start cluster over the clusters the FAT
// marks free; one whose start cluster a live file holds now is flagged and
// still listed; one that cannot be read whole fails and leaves no file.
TEST_F(fat_engine, deleted_files_are_recovered_from_free_clusters_only)
{
    fat_image_builder image(4096, 1, 16);
    const uint32_t last = image.cluster_count() + 1;
    image.chain({11});
    image.chain({13, 14});
    image.write_file({11, 13, 14}, pattern(3 * 512, 1)); // live files
    const auto fragmented = pattern(4 * 512 + 100, 2);
    image.write_file({10, 12, 15, 16, 17}, fragmented);
    const std::vector<uint8_t> after_live(fragmented.begin() + 1024, fragmented.begin() + 1124);
    struct file_case {
        const char* entry; // raw short name
        const char* listed;
        uint32_t cluster;
        uint32_t size;
        bool overwritten;
        const std::vector<uint8_t>* content; // null: the recovery fails
    };
    const file_case cases[] = {
        {"\xE5" "RAG    BIN", "/ #RAG.BIN", 10, uint32_t(fragmented.size()), false, &fragmented},
        {"\xE5" "ATER   BIN", "/ #ATER.BIN", 13, 100, true, &after_live},
        {"\xE5" "ND     BIN", "/ #ND.BIN", last - 1, 3 * 512, false, nullptr}, // past the volume's end
    };
    for (unsigned i = 0; i < std::size(cases); ++i)
        put_short_entry(image.root_entry(i), cases[i].entry, 0x20, cases[i].cluster, cases[i].size);
    scan(image);
    const std::set<std::string> listed = listed_files();
    const std::string out = dir.file("out");
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.listed);
        EXPECT_EQ(listed.count(c.listed), 1u);
        EXPECT_EQ(engine.overwritten(c.cluster), c.overwritten);
        EXPECT_EQ(engine.recover_file(c.cluster, QString::fromStdString(out)), c.content ? 0 : -1);
        if (c.content) {
            EXPECT_EQ(test_support::read_file(out), *c.content);
        } else {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        std::filesystem::remove(out);
    }
}

// Sectors the disk cannot give, as its ddrescue map marks them: a directory
// sector's entries are lost, not those of the sectors after it; the scan
// counts each bad sector it met once; a deleted file over a bad sector is
// written whole with zeros there, and is damaged.
TEST_F(fat_engine, bad_sectors_skip_what_they_hold_and_are_counted)
{
    fat_image_builder image(4096, 1, 32); // a root of two sectors
    const auto sector_of = [&](const uint8_t* at) { return uint64_t(at - image.bytes.data()) / 512; };
    put_short_entry(image.root_entry(0), "\xE5" "X      TXT", 0x20, 20, 5);
    put_short_entry(image.root_entry(16), "A          ", 0x10, 2, 0);
    const std::vector<uint8_t> content = pattern(3 * 512, 9);
    image.write_file({10, 11, 12}, content);
    put_short_entry(image.root_entry(17), "\xE5" "F      TXT", 0x20, 10, uint32_t(content.size()));
    image.chain({2, 3}); // the folder's first cluster bad, its second read
    put_short_entry(image.cluster(3), "\xE5" "G      TXT", 0x20, 30, 5);
    std::vector<test_support::sector_range> bad;
    for (const uint8_t* at : {image.root_entry(0), image.cluster(2), image.cluster(11)})
        bad.push_back({sector_of(at), sector_of(at) + 1});
    std::ofstream(path + ".map") << test_support::ddrescue_mapfile(image.bytes.size(), bad);
    scan(image);

    EXPECT_EQ(listed_files(), (std::set<std::string>{"/ #F.TXT", "/A #G.TXT"}));
    EXPECT_EQ(engine.unreadable_sectors(), 2); // the data sector is not read by the scan
    const std::string out = dir.file("out");
    EXPECT_EQ(engine.recover_file(10, QString::fromStdString(out)), recovered_damaged);
    std::vector<uint8_t> expected = content;
    std::fill(expected.begin() + 512, expected.begin() + 1024, 0);
    EXPECT_EQ(test_support::read_file(out), expected);
}

// The page may pause or stop the moment it has started a scan: the flags it
// set between reset() and the scan's first step hold, and a stopped scan,
// paused or not, makes no progress. The FAT engine stands for the NTFS one,
// whose flags are the same; the deep scan's live in the carver's control block.
TEST_F(fat_engine, flags_given_before_the_first_step_hold_in_every_engine)
{
    fat_image_builder image(4096, 1, 16);
    put_short_entry(image.root_entry(0), "\xE5" "F      TXT", 0x20, 3, 5);
    put_short_entry(image.root_entry(1), "\xE5" "G      TXT", 0x20, 4, 5);
    prepare(image);
    raw_recovery_c::initialise_library();
    raw_recovery_c deep;
    deep.set_volume(volume_list()[1]);
    const struct {
        int paused;
        int stop;
    } cases[] = {{0, stop_none}, {0, stop_by_user}, {1, stop_abandon}};
    recovery_base_c* const scans[] = {&engine, &deep};
    for (recovery_base_c* scan : scans) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (scan == &engine ? "FAT" : "deep") << " scan, paused "
                                            << c.paused << ", stop " << c.stop);
            scan->reset();
            scan->set_paused(c.paused);
            scan->set_stop(c.stop);
            scan->start();
            ASSERT_TRUE(scan->wait(120000));
            EXPECT_EQ(scan->paused(), c.paused);
            EXPECT_EQ(scan->stop_code(), c.stop);
            EXPECT_EQ(scan->progress() > 0.0, c.stop == stop_none);
        }
    }
}

TEST(fat_seconds, converts_the_date_and_time_fields_as_local_time)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // 2020-01-02 03:04:06
    EXPECT_EQ(fat_seconds((40 << 9) | (1 << 5) | 2, (3 << 11) | (4 << 5) | 3), 1577934246);
    // 1980-01-01 00:00:00, the earliest a FAT date holds.
    EXPECT_EQ(fat_seconds((0 << 9) | (1 << 5) | 1, 0), 315532800);
    EXPECT_EQ(fat_seconds(0, 0), 0); // a field never set names no date
}

namespace {

// Files written into deleted folders the way a FAT driver hands out
// clusters, in order: a folder takes a new cluster when its last one is
// full, before the data of the file that needs the room or after it, `gap`
// clusters on (where a tool writes other files first). Every chain is
// cleared, as a deletion leaves it.
struct deleted_folders {
    fat_image_builder image{4096, 1, 16};
    uint32_t next_free = 2;
    uint32_t gap = 0;
    struct folder {
        std::vector<uint32_t> clusters;
        unsigned entries = 0;
    };
    std::vector<folder> folders;
    std::map<std::string, std::vector<uint8_t>> written; // "path name" -> content

    // A deleted folder in the root, named "#OLDER" and its letter.
    size_t add_folder(char letter)
    {
        folder f;
        f.clusters.push_back(next_free++);
        put_short_entry(image.cluster(f.clusters[0]), ".          ", 0x10, f.clusters[0], 0);
        put_short_entry(image.cluster(f.clusters[0]) + 32, "..         ", 0x10, 0, 0);
        f.entries = 2;
        put_short_entry(image.root_entry(unsigned(folders.size())), std::string("\xE5OLDER") + letter + "    ", 0x10,
                        f.clusters[0], 0);
        folders.push_back(f);
        return folders.size() - 1;
    }
    void add_file(size_t index, bool grows_first)
    {
        folder& f = folders[index];
        const bool full = f.entries % 16 == 0;
        const auto grow = [&] {
            next_free += gap;
            f.clusters.push_back(next_free++);
        };
        if (full && grows_first)
            grow();
        const uint32_t data = next_free++;
        if (full && !grows_first)
            grow();
        const char letter = char('A' + index);
        char name[12];
        std::snprintf(name, sizeof name, "\xE5ILE%c%02u TXT", letter, f.entries);
        const std::vector<uint8_t> content = pattern(300, data);
        image.write_file({data}, content);
        put_short_entry(image.cluster(f.clusters.back()) + (f.entries % 16) * 32, name, 0x20, data, 300);
        written[std::string("/#OLDER") + letter + " #" + (name + 1) + ""] = content;
        ++f.entries;
    }
};

std::string listed_name(std::string key)
{
    // "/#OLDERA #ILEA02 TXT" as the listing writes it: "#ILEA02.TXT".
    key.erase(key.find(' ', key.find(' ') + 1), 1).insert(key.rfind('T') - 2, ".");
    return key;
}

} // namespace

// A deleted folder's later clusters are not in the FAT any more: the scan
// finds each where the folder grew, next to the files written then, or far
// on where its next file's data follows the data of those before; it lists
// every file of it under it, never one of another folder.
TEST_F(fat_engine, a_deleted_folder_is_read_past_its_first_cluster_where_it_grew)
{
    struct layout {
        const char* name;
        int folders;
        bool grows_first;
        uint32_t gap; // free clusters left before each folder's second cluster
        size_t listed; // files of the first folder listed
    } layouts[] = {
        {"grown before the file that needed the room", 1, true, 0, 30},
        {"grown after it", 1, false, 0, 30},
        {"two folders filled by turns", 2, false, 0, 30},
        {"grown far on, its next file's data right after the last one's", 1, false, 1000, 30},
        {"grown far on past a file of its own: the folder ends", 1, true, 40, 14},
    };
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        deleted_folders d;
        d.gap = l.gap;
        for (int f = 0; f < l.folders; ++f)
            d.add_folder(char('A' + f));
        for (int i = 0; i < 30; ++i)
            for (int f = 0; f < l.folders; ++f)
                d.add_file(size_t(f), l.grows_first);
        scan(d.image);
        const std::set<std::string> listed = listed_files();
        size_t first_folder = 0;
        for (const auto& [key, content] : d.written) {
            const bool in_first = key.rfind("/#OLDERA ", 0) == 0;
            const bool expected = !in_first || first_folder < l.listed;
            first_folder += in_first;
            EXPECT_EQ(listed.count(listed_name(key)), expected ? 1u : 0u) << listed_name(key);
        }
        EXPECT_EQ(listed.size(), l.listed + size_t(l.folders - 1) * 30);
    }
}
