// Volumes made by mkfs.fat and mtools, walked the way the FAT engine walks
// them, with The Sleuth Kit as the oracle for deleted files' contents.
#include "fat_walk.h"

#include "file_source.h"
#include "recovery/fat/fat_volume.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace test_support;

// One mkfs.fat setup: its size in KiB, and the FAT type and sector size that the mount must
// report.
struct fat_kind {
    const char* name;
    const char* mkfs_options;
    unsigned kib;
    uint8_t type;
    uint32_t sector_size;
};

std::u16string utf16(const std::string& ascii)
{
    // Widens each byte to one UTF-16 unit, so it is only right for ASCII.
    return std::u16string(ascii.begin(), ascii.end());
}

// A deleted short name as the driver gives it: the deletion mark stands
// alone for the character it took.
std::u16string deleted_name(const std::string& name)
{
    // Replaces the first byte, which is the deletion mark, with '?'.
    return u"?" + utf16(name.substr(1));
}

class fixture : public ::testing::TestWithParam<fat_kind> {
protected:
    void SetUp() override
    {
        // Skips the whole test when mkfs.fat or mcopy is missing.
        if (const std::string tool = test_support::missing_program({"mkfs.fat", "mcopy"}); !tool.empty())
            return test_support::skip_missing(tool);
        // Makes mtools skip its sanity checks of the image.
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        image_ = dir_.file("fat.img");
        // -C creates the image file; the last argument is its size in KiB.
        ASSERT_EQ(run("mkfs.fat -C " + std::string(GetParam().mkfs_options) + " -n ZORVANE '" +
                      image_ + "' " + std::to_string(GetParam().kib) + " >/dev/null"),
                  0);
    }

    void mtools(const std::string& command)
    {
        ASSERT_EQ(run(command + " -i '" + image_ + "' >/dev/null"), 0) << command;
    }

    // The bytes are also kept in `contents_` under the volume path, and the expected rows and
    // reads are compared against them.
    void add_file(const std::string& to, size_t size, unsigned seed)
    {
        const std::string from = dir_.file("content");
        std::vector<uint8_t> bytes(size);
        uint32_t x = seed;
        for (auto& b : bytes)
            b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
        // Starts the content file empty, then writes exactly `size` bytes.
        make_sparse_file(from, 0);
        write_bytes(from, 0, bytes);
        contents_[to] = bytes;
        ASSERT_EQ(run("mcopy -i '" + image_ + "' '" + from + "' '::" + to + "'"), 0) << to;
    }

    void mount()
    {
        // The source spans the whole image with the kind's sector size. A mount that reports
        // another type or sector size fails here, before any walk.
        source_ = std::make_unique<file_source>(image_, 0, std::filesystem::file_size(image_),
                                                GetParam().sector_size);
        ASSERT_EQ(f_mount(&fs_, *source_, 0), fat_ok);
        ASSERT_EQ(fs_.fat_type, GetParam().type);
        ASSERT_EQ(fs_.sector_size, GetParam().sector_size);
    }

    // Gives the first row with that exact path, or null.
    const walk_row* find(const std::vector<walk_row>& rows, const std::u16string& path)
    {
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const walk_row& r) { return r.path == path; });
        return it == rows.end() ? nullptr : &*it;
    }

    scratch_dir dir_;
    std::string image_;
    std::map<std::string, std::vector<uint8_t>> contents_;
    std::unique_ptr<file_source> source_;
    fat_fs_s fs_;
};

TEST_P(fixture, deleted_files_and_folders_are_found_and_read)
{
    // Two levels of folders under OLD, so that deleting it leaves deleted folders inside deleted
    // folders.
    mtools("mmd ::/KEEP ::/FRAGS ::/OLD ::/OLD/INNER ::/OLD/INNER/NEST");
    add_file("/KEEP/LIVE.TXT", 5000, 1);
    add_file("/KEEP/Long Deleted Name.dat", 7000, 2);
    add_file("/GONE.BIN", 9000, 3);
    add_file("/A.BIN", 3000, 4);
    add_file("/B.BIN", 3000, 5);
    add_file("/C.BIN", 3000, 6);
    add_file("/OLD/TOP.TXT", 1500, 7);
    add_file("/OLD/INNER/NEST/DEEPFILE.DAT", 20000, 8);
    add_file("/KEEP/Name With Spaces And Case.txt", 100, 9);
    // B's clusters are reused by a file that then continues elsewhere.
    mtools("mdel ::/B.BIN");
    add_file("/FRAGS/FRAG.BIN", 30000, 10);
    mtools("mdel ::/GONE.BIN '::/KEEP/Long Deleted Name.dat'");
    mtools("mdeltree ::/OLD");
    // Snapshot of the image, so the test can show that mounting, walking and reading wrote
    // nothing.
    const std::vector<uint8_t> before = read_file(image_);
    mount();

    const std::vector<walk_row> rows = walk_volume(&fs_);
    struct expected_row {
        std::u16string path;
        uint8_t attributes;
        const char* content; // what a read gives; nullptr for folders
        bool deleted;
    };
    // mdeltree marks OLD and every folder under it deleted, so their names come back with '?' in
    // front.
    const std::u16string old_dir = u"/" + deleted_name("\xE5LD");
    const std::u16string inner = old_dir + u"/" + deleted_name("\xE5NNER");
    const std::u16string nest = inner + u"/" + deleted_name("\xE5" "EST");
    const expected_row expected[] = {
        {u"/KEEP", 0x10, nullptr, false},
        {u"/KEEP/LIVE.TXT", 0x20, "/KEEP/LIVE.TXT", false},
        {u"/KEEP/Name With Spaces And Case.txt", 0x20, "/KEEP/Name With Spaces And Case.txt", false},
        {u"/KEEP/Long Deleted Name.dat", 0x60, "/KEEP/Long Deleted Name.dat", true},
        {u"/" + deleted_name("\xE5ONE.BIN"), 0x60, "/GONE.BIN", true},
        {u"/FRAGS/FRAG.BIN", 0x20, "/FRAGS/FRAG.BIN", false},
        {old_dir, 0x50, nullptr, false},
        {old_dir + u"/" + deleted_name("\xE5OP.TXT"), 0x60, "/OLD/TOP.TXT", true},
        {inner, 0x50, nullptr, false},
        {nest, 0x50, nullptr, false},
        {nest + u"/" + deleted_name("\xE5" "EEPFILE.DAT"), 0x60, "/OLD/INNER/NEST/DEEPFILE.DAT", true},
    };
    for (const expected_row& e : expected) {
        SCOPED_TRACE(std::string(e.path.begin(), e.path.end()));
        const walk_row* row = find(rows, e.path);
        ASSERT_NE(row, nullptr);
        // Only bits 0x10, 0x20 and 0x40 are compared; in this table 0x40 is set on every deleted
        // entry, file or folder.
        EXPECT_EQ(row->attributes & 0x70, e.attributes & 0x70);
        if (e.content) {
            int result;
            // The deleted flag makes the driver read the file as a deleted one.
            EXPECT_EQ(read_entry(&fs_, row->cluster, row->size, e.deleted, &result),
                      contents_.at(e.content));
            EXPECT_EQ(result, fat_ok);
        }
    }

    // The deleted B still points at its clusters. Where FRAG.BIN took them
    // over (mtools reuses them on FAT12/16), a read skips them: it never
    // gives a live file's bytes.
    const walk_row* b = find(rows, u"/?.BIN");
    const walk_row* frag_row = find(rows, u"/FRAGS/FRAG.BIN");
    ASSERT_TRUE(b && frag_row);
    const auto& frag = contents_.at("/FRAGS/FRAG.BIN");
    // Equal start clusters show that FRAG.BIN took over B's first cluster. On FAT32 mtools may put
    // it elsewhere, so both branches are allowed there.
    const bool reused = frag_row->cluster == b->cluster;
    EXPECT_TRUE(reused || GetParam().type == fat32);
    const std::vector<uint8_t> b_read = read_entry(&fs_, b->cluster, b->size, true);
    if (reused) {
        // When the cluster was reused, the read must not be FRAG.BIN's first 3000 bytes.
        EXPECT_NE(b_read, std::vector<uint8_t>(frag.begin(), frag.begin() + 3000));
    } else {
        EXPECT_EQ(b_read, contents_.at("/B.BIN"));
    }

    EXPECT_EQ(read_file(image_), before);
}

// Every deleted file The Sleuth Kit lists reads the same through the driver.
TEST_P(fixture, deleted_contents_agree_with_the_sleuth_kit)
{
    if (const std::string tool = test_support::missing_program({"fls", "icat"}); !tool.empty())
        return test_support::skip_missing(tool);
    if (GetParam().type == fat32) {
        // Start allocating above cluster 65,535, so start clusters need their
        // high half: the FSInfo sector's next-free hint.
        write_bytes(image_, GetParam().sector_size + 492, {0x70, 0x11, 0x01, 0x00}); // 70,000
    }
    mtools("mmd ::/DIR ::/DIR/SUB");
    add_file("/ONE.DAT", 12345, 11);
    add_file("/DIR/TWO.DAT", 777, 12);
    add_file("/DIR/SUB/Three With A Long Name.dat", 40000, 13);
    add_file("/DIR/FOUR.DAT", 4096, 14);
    mtools("mdel ::/ONE.DAT ::/DIR/TWO.DAT '::/DIR/SUB/Three With A Long Name.dat'");
    mount();

    // Multisets compare contents without regard to order or path.
    std::multiset<std::vector<uint8_t>> ours;
    uint32_t highest = 0;
    for (const walk_row& row : walk_volume(&fs_)) {
        // The highest start cluster seen shows, on FAT32, that the high half of the cluster number
        // was used.
        highest = std::max(highest, row.cluster);
        // Only deleted, non-empty files are read; folders are left out.
        if ((row.attributes & fat_attr_deleted) && !(row.attributes & fat_attr_directory) && row.size)
            ours.insert(read_entry(&fs_, row.cluster, row.size, true));
    }
    if (GetParam().type == fat32) {
        EXPECT_GT(highest, 0xFFFFu);
    }

    std::multiset<std::vector<uint8_t>> theirs;
    // -r lists recursively and -p prints full paths.
    std::istringstream listing(output_of("fls -r -p '" + image_ + "'"));
    for (std::string line; std::getline(listing, line);) {
        // "r/r * 123:\tpath" is a deleted file.
        if (line.rfind("r/r * ", 0) != 0 || line.find("$OrphanFiles") != std::string::npos)
            continue;
        // The inode number lies between the 6-character prefix and the colon: in "r/r * 123:" that
        // is substr(6, 3), giving "123".
        const std::string inode = line.substr(6, line.find(':') - 6);
        const std::string out = dir_.file("icat.out");
        ASSERT_EQ(run("icat '" + image_ + "' " + inode + " > '" + out + "'"), 0);
        theirs.insert(read_file(out));
    }
    // The three files deleted above.
    EXPECT_EQ(theirs.size(), 3u);
    EXPECT_EQ(ours, theirs);
}

// Sizes are in KiB; the two 4 KiB-sector kinds use one sector per cluster, as do the 512-byte
// FAT32 kind.
INSTANTIATE_TEST_SUITE_P(kinds, fixture,
                         ::testing::Values(fat_kind{"fat12", "-F 12", 2048, fat12, 512},
                                           fat_kind{"fat16", "-F 16", 20480, fat16, 512},
                                           fat_kind{"fat32", "-F 32 -s 1", 40960, fat32, 512},
                                           // 4 KiB sectors, as on Advanced Format disks.
                                           fat_kind{"fat16_4k", "-F 16 -S 4096 -s 1", 40960, fat16, 4096},
                                           fat_kind{"fat32_4k", "-F 32 -S 4096 -s 1", 300000, fat32, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
