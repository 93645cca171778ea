// The volume layer over small hand-built volumes, read from memory.
#include "fat_image_builder.h"

#include "platform/bytes/byte_source.h"
#include "recovery/fat/code_page.h"
#include "recovery/fat/fat_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// One listed entry, flattened so that a whole listing can be compared at once; the defaulted ==
// compares all five fields.
struct row {
    std::u16string short_name;
    std::u16string long_name;
    uint8_t attributes;
    uint32_t cluster;
    uint32_t size;
    bool operator==(const row&) const = default;
};

// Lets gtest print rows in failure messages: units at or above 0x80 print as '~', and attributes
// print in hex before std::dec restores decimal for the cluster and size.
std::ostream& operator<<(std::ostream& out, const row& r)
{
    auto narrow = [](const std::u16string& s) {
        std::string n;
        for (char16_t c : s)
            n += c < 0x80 ? char(c) : '~';
        return n;
    };
    return out << narrow(r.short_name) << " | " << narrow(r.long_name) << " | 0x" << std::hex
               << unsigned(r.attributes) << std::dec << " | " << r.cluster << " | " << r.size;
}

// Holds the image bytes, the memory source and the mounted fs_ together, so that reads made after
// mounting still have the source and its bytes; each use() replaces all three.
class fat_volume : public ::testing::Test {
protected:
    // Mounts the volume of `image` whose boot sector is at `offset`.
    int use(const fat_image_builder& image, uint64_t offset = 0)
    {
        // The source is made from the fixture's own copy, so the builder passed in may go out of
        // scope before the reads.
        bytes_ = image.bytes;
        source_ = std::make_unique<platform::memory_source>(bytes_);
        // Gives the f_mount result code unchanged, so tests can expect fat_no_filesystem or
        // fat_disk_error as well as fat_ok.
        return f_mount(&fs_, *source_, offset);
    }

    // Every entry up to the end; `result` gets the first failure, if any.
    std::vector<row> list(fat_dir_s& dir, int* result = nullptr)
    {
        std::vector<row> rows;
        // Twice the 255-unit maximum, so no long name in these tests is cut short by this buffer.
        char16_t long_name[512];
        for (;;) {
            fat_info_s info;
            info.long_name = long_name;
            info.long_name_size = 512;
            const int r = f_readdir(&dir, &info);
            // Every call overwrites `result`, so it ends as the last call's result: fat_ok at a
            // normal end, or the code of the failure.
            if (result)
                *result = r;
            // A first short-name unit of NUL is the end of the directory; rows read before a
            // failure are still returned.
            if (r != fat_ok || !info.short_name[0])
                return rows;
            // Copies long_name up to its first NUL; an entry with no long name gives an empty
            // string, as the expected rows show.
            rows.push_back({info.short_name, long_name, info.attributes, info.start_cluster, info.size});
        }
    }

    std::vector<row> list(const std::u16string& path, int* result = nullptr)
    {
        fat_dir_s dir;
        // `result` gets only the open's result; failures of the reads after it are not reported
        // through this overload.
        const int opened = f_opendir(&dir, &fs_, path.c_str());
        if (result)
            *result = opened;
        return opened == fat_ok ? list(dir) : std::vector<row>{};
    }

    // Builds an open file by hand from a start cluster and a size, taking the current mount_id so
    // that the mount check passes.
    fat_file_s open_file(uint32_t cluster, uint32_t size)
    {
        fat_file_s file;
        file.fs = &fs_;
        file.mount_id = fs_.mount_id;
        file.flags = fat_file_read;
        file.size = size;
        file.start_cluster = cluster;
        return file;
    }

    // Reads the whole file in chunks of `chunk` bytes; `result` gets the last result.
    std::vector<uint8_t> read_all(fat_file_s& file, int deleted, uint32_t chunk, int& result)
    {
        std::vector<uint8_t> out;
        std::vector<uint8_t> buffer(chunk);
        for (;;) {
            uint32_t got = 0;
            // Passes `deleted` through: with 0 the read follows the FAT chain, with 1 it walks the
            // free clusters from the start cluster, as the tests below show.
            result = f_readdata(&file, buffer.data(), chunk, &got, deleted);
            // Appends before the result is checked, so the bytes a failing call still delivered
            // stay in the output.
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
            if (result != fat_ok || got == 0)
                return out;
        }
    }

    // Members are destroyed in reverse order, so source_ goes before the bytes it was made from.
    std::vector<uint8_t> bytes_;
    std::unique_ptr<platform::memory_source> source_;
    fat_fs_s fs_;
};

// A 1.44 MB floppy layout: 2880 sectors, one sector per cluster and 224 root entries, which mounts
// as FAT12.
fat_image_builder floppy()
{
    return fat_image_builder(2880, 1, 224);
}

// Each mutation breaks one field of an otherwise good boot sector; a refused mount must also leave
// fs_ unusable, so opening a directory fails and sets dir.fs to null.
TEST_F(fat_volume, bad_boot_records_are_not_mounted)
{
    struct mutation {
        const char* what;
        unsigned offset;
        unsigned size;
        uint32_t value;
    };
    const mutation cases[] = {
        {"8192 bytes per sector", 11, 2, 8192},
        {"no FATs", 16, 1, 0},
        {"three FATs", 16, 1, 3},
        {"no sectors per cluster", 13, 1, 0},
        {"3 sectors per cluster", 13, 1, 3},
        {"root entries not a multiple of 16", 17, 2, 17},
        {"no root entries on FAT12", 17, 2, 0},
        {"no reserved sectors", 14, 2, 0},
        {"total below system sectors", 19, 2, 10},
        {"no total at all", 19, 2, 0},
        {"FAT too small", 22, 2, 1},
        {"no signature", 510, 2, 0},
        {"no FAT name", 54, 3, 0},
    };
    for (const mutation& m : cases) {
        SCOPED_TRACE(m.what);
        fat_image_builder image = floppy();
        // Writes the value little-endian: 8192 at offset 11, two bytes, becomes 00 20.
        for (unsigned i = 0; i < m.size; ++i)
            image.boot()[m.offset + i] = uint8_t(m.value >> (8 * i));
        EXPECT_EQ(use(image), fat_no_filesystem);
        fat_dir_s dir;
        EXPECT_EQ(f_opendir(&dir, &fs_, u"/"), fat_invalid_object);
        EXPECT_EQ(dir.fs, nullptr);
    }
    // The untouched image still mounts, so each failure above came from its mutation, and fs_ can
    // be mounted again after a failed mount.
    EXPECT_EQ(use(floppy()), fat_ok);
    fat_dir_s dir;
    EXPECT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);
    EXPECT_EQ(fs_.fat_type, fat12);
}

TEST_F(fat_volume, mount_reads_the_boot_sector_at_the_offset_given)
{
    struct mount_case {
        const char* what;
        uint64_t offset;
        int expected;
    };
    const mount_case cases[] = {
        {"the volume's start", 63 * 512, fat_ok},
        {"the partition table before it", 0, fat_no_filesystem},
        {"a sector inside it", 64 * 512, fat_no_filesystem},
        {"past the source's end", (63 + 2880) * 512, fat_disk_error},
    };
    for (const mount_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fourth argument puts the volume at sector 63; sector 0 gets the 55 AA signature, so
        // it is refused as a boot record only by its other fields.
        fat_image_builder image(2880, 1, 224, 63);
        put_short_entry(image.root_entry(0), "HERE    TXT", 0x20, 0, 0);
        image.bytes[510] = 0x55;
        image.bytes[511] = 0xAA;
        EXPECT_EQ(use(image, c.offset), c.expected);
        int result;
        const auto rows = list(u"/", &result);
        // A failed mount of either kind, including a disk error, leaves listing refused with
        // fat_invalid_object.
        EXPECT_EQ(result, c.expected == fat_ok ? fat_ok : fat_invalid_object);
        if (c.expected == fat_ok) {
            EXPECT_EQ(rows, (std::vector<row>{{u"HERE.TXT", u"", 0x20, 0, 0}}));
        }
    }
}

TEST_F(fat_volume, directory_lists_deleted_entries_and_decodes_short_names)
{
    fat_image_builder image = floppy();
    // Entries not written here, such as e(2), e(5) and e(10), hold the long-name slots of the
    // entry that follows them.
    auto e = [&](unsigned i) { return image.root_entry(i); };
    // The volume label and the "." entry are absent from the expected rows: the listing skips
    // them.
    put_short_entry(e(0), "TESTVOL    ", 0x08, 0, 0);
    put_short_entry(e(1), ".          ", 0x10, 0, 0);
    put_short_entry(e(3), "LONGNA~1TXT", 0x20, 2, 10);
    put_long_name(e(3), u"Long Name.txt");
    // A deleted entry lists with 0x40 added to its attributes and '?' for its lost first byte.
    put_short_entry(e(4), "\xE5" "BC     TXT", 0x20, 3, 600);
    put_short_entry(e(6), "\xE5" "EPORT  DOC", 0x20, 4, 700);
    put_long_name(e(6), u"Report.doc"); // its checksum counts the mark: no name had it
    e(5)[0] = 0xE5;
    put_short_entry(e(7), "\x05" "BCD    TXT", 0x20, 5, 1);
    // The last argument is the case byte: 0x08 marks a lower-case base and 0x10 a lower-case
    // extension, hence "readme.txt".
    put_short_entry(e(8), "README  TXT", 0x20, 6, 2, 0x18);
    put_short_entry(e(9), "\xD6\xD0\xCE\xC4    TXT", 0x20, 7, 3);
    put_short_entry(e(11), "BROKEN~1TXT", 0x20, 8, 4);
    put_long_name(e(11), u"Broken.txt");
    e(10)[13] ^= 1; // checksum of the long name no longer matches
    // The two-byte pair lists as a single '?', and the read-only attribute 0x01 is kept.
    put_short_entry(e(12), "\xA1\x40" "X     BIN", 0x01, 9, 5);
    put_short_entry(e(13), "SUB        ", 0x10, 10, 0);
    e(13)[20] = 1; // a high cluster half, which FAT12 ignores
    put_short_entry(e(14), "\xE5" "LDDIR     ", 0x10, 11, 0);
    put_short_entry(e(15), "           ", 0x10, 13, 0); // a blank name is damage, skipped
    put_short_entry(e(16), "AFTER   TXT", 0x20, 12, 6);
    put_short_entry(e(18), "PAST    TXT", 0x20, 14, 7); // past the end mark at 17
    ASSERT_EQ(use(image), fat_ok);

    // 0x05 stands for a lead byte 0xE5; the deletion mark stands alone.
    const std::u16string lead_e5(1, gbk_to_unicode(0xE542));
    // The entry starting 05 42 is read as E5 42, one double-byte character, followed by "CD",
    // giving U+930C + "CD.TXT".
    ASSERT_EQ(lead_e5, u"\u930C");
    const std::vector<row> expected = {
        {u"LONGNA~1.TXT", u"Long Name.txt", 0x20, 2, 10},
        {u"?BC.TXT", u"", 0x60, 3, 600},
        {u"?EPORT.DOC", u"", 0x60, 4, 700},
        {lead_e5 + u"CD.TXT", u"", 0x20, 5, 1},
        {u"readme.txt", u"", 0x20, 6, 2},
        {u"\u4E2D\u6587.TXT", u"", 0x20, 7, 3},
        {u"BROKEN~1.TXT", u"", 0x20, 8, 4},
        {u"?X.BIN", u"", 0x01, 9, 5},
        {u"SUB", u"", 0x10, 10, 0},
        {u"?LDDIR", u"", 0x50, 11, 0},
        {u"AFTER.TXT", u"", 0x20, 12, 6},
    };
    int result;
    EXPECT_EQ(list(u"/", &result), expected);
    EXPECT_EQ(result, fat_ok);

    // Rewinding starts over.
    fat_dir_s dir;
    ASSERT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);
    list(dir);
    // An info of nullptr rewinds the directory rather than reading an entry.
    ASSERT_EQ(f_readdir(&dir, nullptr), fat_ok);
    EXPECT_EQ(list(dir), expected);
}

// Deletion leaves the long-name slots with the mark over their sequence
// bytes; the name is whole when the run has the shape Windows leaves.
TEST_F(fat_volume, deleted_entries_keep_the_long_name_their_slots_still_hold)
{
    // 33 units need (33 + 12) / 13 = 3 slots, and the last one holds a NUL and padding; 26 units
    // fill exactly 2 slots with no room for a NUL.
    const std::u16string name = u"Quarterly Report of the Year.docx"; // 3 slots
    const std::u16string two_full = u"twenty-six units long name";    // 2 slots, no NUL
    // The slots of the 3-slot name, counted back from the short entry.
    auto slot = [](uint8_t* e, int n) { return e - 32 * n; };
    struct damage_case {
        const char* what;
        std::u16string name;
        std::function<void(uint8_t* e)> damage;
        std::u16string expected;
    };
    const damage_case cases[] = {
        {"as Windows leaves it", name, [](uint8_t*) {}, name},
        {"last part full", two_full, [](uint8_t*) {}, two_full},
        {"one slot", u"a.b", [](uint8_t*) {}, u"a.b"},
        {"a checksum only a lower-case first byte gives", name,
         [&](uint8_t* e) {
             uint8_t lower[11];
             std::memcpy(lower, e, 11);
             lower[0] = 'q';
             for (int n = 1; n <= 3; ++n)
                 slot(e, n)[13] = short_name_checksum_of(lower);
         },
         u""},
        {"slots of two checksums", name, [&](uint8_t* e) { slot(e, 3)[13] ^= 1; }, u""},
        {"a middle part ended early", name, [&](uint8_t* e) { slot(e, 2)[14] = slot(e, 2)[15] = 0; },
         u""},
        {"padding that is not 0xFFFF", name, [&](uint8_t* e) { slot(e, 3)[30] = ' '; }, u""},
        {"the slot next to it taken", name,
         [&](uint8_t* e) { put_short_entry(slot(e, 1), "\xE5THER   TXT", 0x20, 9, 1); }, u""},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        fat_image_builder image = floppy();
        // The short entry's index equals the number of slots, so the slots fill entries 0 up to
        // just before it: 3 for the long name, 1 for "a.b".
        uint8_t* e = image.root_entry(unsigned(c.name.size() + 12) / 13); // after its slots
        put_short_entry(e, "QUARTE~1DOC", 0x20, 5, 100);
        // put_long_name's result goes to delete_entry, so the slots are deleted along with the
        // short entry.
        delete_entry(e, put_long_name(e, c.name));
        c.damage(e);
        ASSERT_EQ(use(image), fat_ok);
        const auto rows = list(u"/");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), (row{u"?UARTE~1.DOC", c.expected, 0x60, 5, 100}));
    }
}

TEST_F(fat_volume, long_names_up_to_255_units_are_kept)
{
    // Lengths sit around the 13-unit slot boundary and the 255-unit limit; 253 to 256 units all
    // take 20 slots.
    const size_t lengths[] = {1, 12, 13, 14, 253, 254, 255, 256};
    fat_image_builder image(2880, 1, 512);
    unsigned slot = 0;
    for (size_t n : lengths) {
        std::u16string name;
        for (size_t i = 0; i < n; ++i)
            name += char16_t(u'a' + i % 26);
        const unsigned parts = unsigned(n + 12) / 13;
        // A distinct short name per length, padded to 11 bytes, with the length also stored as the
        // size.
        std::string sfn = "LONG" + std::to_string(n);
        sfn.resize(11, ' ');
        put_short_entry(image.root_entry(slot + parts), sfn, 0x20, 0, unsigned(n));
        put_long_name(image.root_entry(slot + parts), name);
        // The next name's slots start just after this short entry.
        slot += parts + 1;
    }
    ASSERT_EQ(use(image), fat_ok);
    const auto rows = list(u"/");
    ASSERT_EQ(rows.size(), std::size(lengths));
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t n = lengths[i];
        // Names of up to 255 units are kept whole; the 256-unit one lists with no long name.
        EXPECT_EQ(rows[i].long_name.size(), n <= 255 ? n : 0) << n;
    }

    // The caller's buffer bounds the copy.
    fat_dir_s dir;
    ASSERT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);
    char16_t small[5];
    fat_info_s info;
    info.long_name = small;
    info.long_name_size = 5;
    // The fourth entry has the 14-unit name "abcd…n"; a 5-unit buffer takes 4 units and the NUL.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(f_readdir(&dir, &info), fat_ok);
    EXPECT_EQ(std::u16string(small), u"abcd");
}

// A directory ends at index 65,535, and soon after its chain comes back to
// a cluster it has passed: every entry once, a few perhaps twice.
TEST_F(fat_volume, directory_reads_are_bounded)
{
    struct chain_case {
        const char* what;
        std::vector<uint32_t> clusters;
        uint32_t back_to; // FAT entry of the last cluster; 0 = end of chain
        size_t at_least;
        size_t at_most;
    };
    // 4200 clusters of 16 entries give 67,200 entries, more than the 65,536 indexes 0 to 65,535
    // that are read.
    std::vector<uint32_t> long_chain;
    for (uint32_t c = 2; c < 2 + 4200; ++c)
        long_chain.push_back(c);
    const chain_case cases[] = {
        {"points at itself", {2}, 2, 16, 32},
        {"cycles behind its start", {2, 3, 4, 5}, 3, 64, 128},
        {"more than 65,535 entries", long_chain, 0, 65536, 65536},
    };
    for (const chain_case& c : cases) {
        SCOPED_TRACE(c.what);
        fat_image_builder image(8500, 1, 512); // FAT16, 512-byte clusters
        put_short_entry(image.root_entry(0), "DIR        ", 0x10, 2, 0);
        image.chain(c.clusters);
        if (c.back_to)
            image.set_fat(c.clusters.back(), c.back_to);
        for (uint32_t cluster : c.clusters)
            for (unsigned i = 0; i < 16; ++i)
                put_short_entry(image.cluster(cluster) + i * 32, "FILE    BIN", 0x20, 0, cluster);
        ASSERT_EQ(use(image), fat_ok);
        int result;
        const auto rows = list(u"/DIR", &result);
        EXPECT_EQ(result, fat_ok);
        EXPECT_GE(rows.size(), c.at_least);
        EXPECT_LE(rows.size(), c.at_most);
    }
}

// Walking a deleted directory by its start cluster, as the FAT engine does:
// its chain is cleared, so it ends in a broken chain after its first cluster,
// but the last entry of that cluster is still handed out first.
TEST_F(fat_volume, deleted_directory_keeps_the_last_entry_of_its_cluster)
{
    fat_image_builder image = floppy();
    put_short_entry(image.root_entry(0), "\xE5" "LD        ", 0x10, 10, 0);
    for (unsigned i = 0; i < 16; ++i)
        put_short_entry(image.cluster(10) + i * 32, "\xE5" "ILE" + std::to_string(10 + i) + "  BIN",
                        0x20, 20 + i, 100);
    ASSERT_EQ(use(image), fat_ok);
    fat_dir_s dir;
    ASSERT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);
    // Points the open directory at the deleted directory's cluster by hand, then rewinds so that
    // reading starts there.
    dir.start_cluster = dir.current_cluster = 10;
    ASSERT_EQ(f_readdir(&dir, nullptr), fat_ok);
    int result;
    const auto rows = list(dir, &result);
    EXPECT_EQ(rows.size(), 16u);
    // Cluster 10's FAT entry is free, so going past it fails, but only after all 16 entries were
    // given; the last one has start cluster 20 + 15 = 35.
    EXPECT_EQ(result, fat_internal_error);
    EXPECT_EQ(rows.back().cluster, 35u);

    // An out-of-range start cluster cannot be rewound to.
    dir.start_cluster = dir.current_cluster = fs_.fat_entries;
    EXPECT_EQ(f_readdir(&dir, nullptr), fat_internal_error);
}

TEST_F(fat_volume, paths_are_followed_by_short_or_long_name)
{
    fat_image_builder image = floppy();
    // A deleted folder of the same long name comes first: paths reach live entries only.
    put_short_entry(image.root_entry(1), "SUB        ", 0x10, 8, 0);
    delete_entry(image.root_entry(1), put_long_name(image.root_entry(1), u"Sub Folder"));
    put_short_entry(image.cluster(8), "GONE       ", 0x10, 6, 0);
    put_short_entry(image.root_entry(3), "SUB        ", 0x10, 5, 0);
    put_long_name(image.root_entry(3), u"Sub Folder");
    put_short_entry(image.root_entry(4), "\xD6\xD0\xCE\xC4       ", 0x10, 7, 0);
    put_short_entry(image.root_entry(5), "FILE    TXT", 0x20, 9, 3);
    uint8_t* sub = image.cluster(5);
    put_short_entry(sub, ".          ", 0x10, 5, 0);
    put_short_entry(sub + 32, "..         ", 0x10, 0, 0);
    // The sub-directory's entry 2 holds the long-name slot for "Ärger".
    put_short_entry(sub + 96, "ARGER      ", 0x10, 6, 0);
    put_long_name(sub + 96, u"\u00C4rger");
    put_short_entry(image.cluster(6), "DEEP    TXT", 0x20, 0, 0);
    put_short_entry(image.cluster(7), "CJK     TXT", 0x20, 0, 0);
    ASSERT_EQ(use(image), fat_ok);

    struct path_case {
        std::u16string path;
        int expected;
        std::u16string first; // first entry listed
    };
    const std::u16string too_long = u"/" + std::u16string(256, u'A');
    const path_case cases[] = {
        {u"/", fat_ok, u"?UB"},
        {u"", fat_ok, u"?UB"},
        {u"\\sub folder\\", fat_ok, u"ARGER"},
        {u"/SUB/\u00E4RGER", fat_ok, u"DEEP.TXT"},
        {u"/Sub Folder//arger.", fat_ok, u"DEEP.TXT"},
        {u"/\u4E2D\u6587", fat_ok, u"CJK.TXT"},
        {u"/missing", fat_no_path, u""},
        {u"/missing/sub", fat_no_path, u""},
        {u"/FILE.TXT", fat_no_path, u""},
        {u"/FILE.TXT/SUB", fat_no_path, u""},
        {u"/a*b", fat_invalid_name, u""},
        {u"/SUB/..", fat_invalid_name, u""},
        {too_long, fat_invalid_name, u""},
        {u"0:/", fat_invalid_name, u""},
    };
    for (const path_case& c : cases) {
        // Each unit is cut to its low byte, so non-ASCII paths trace garbled.
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        int result;
        const auto rows = list(c.path, &result);
        EXPECT_EQ(result, c.expected);
        if (c.expected == fat_ok) {
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.front().short_name, c.first);
        }
    }
}

TEST_F(fat_volume, objects_of_an_earlier_mount_are_refused)
{
    ASSERT_EQ(use(floppy()), fat_ok);
    fat_dir_s dir;
    ASSERT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);
    fat_file_s file = open_file(2, 10);
    // Mounting the same source again is enough to refuse objects of the earlier mount.
    ASSERT_EQ(f_mount(&fs_, *source_, 0), fat_ok);
    fat_info_s info;
    EXPECT_EQ(f_readdir(&dir, &info), fat_invalid_object);
    // Set to nonzero first, so the test sees that the refused call resets it to 0.
    uint32_t got = 1;
    char buffer[16];
    EXPECT_EQ(f_readdata(&file, buffer, sizeof buffer, &got, 0), fat_invalid_object);
    EXPECT_EQ(got, 0u);

    fat_dir_s again;
    ASSERT_EQ(f_opendir(&again, &fs_, u"/"), fat_ok);
    // Opening a new directory does not make the old one valid again.
    EXPECT_EQ(f_readdir(&dir, &info), fat_invalid_object);
    file = open_file(2, 10);
    // The mount check passes, but with no open flag the read gives fat_not_open.
    file.flags = 0;
    EXPECT_EQ(f_readdata(&file, buffer, sizeof buffer, &got, 0), fat_not_open);

    // A mount that fails leaves nothing mounted.
    fat_image_builder broken = floppy();
    broken.boot()[510] = 0;
    EXPECT_EQ(use(broken), fat_no_filesystem);
    EXPECT_EQ(f_opendir(&again, &fs_, u"/"), fat_invalid_object);
}

// A deleted file's clusters are the free ones from its start cluster on: here
// around the live file at 52 and 54-55.
TEST_F(fat_volume, files_are_read_along_their_chain_or_over_free_clusters)
{
    fat_image_builder image(2880, 4, 224); // 2 KiB clusters
    // Clusters are numbered from 2, so the highest one is cluster_count() + 1.
    const uint32_t last = image.cluster_count() + 1;
    const size_t cb = image.cluster_bytes();
    const std::vector<uint32_t> fragments = {10, 11, 30, 12, 40};
    // 4 clusters and 123 bytes, so the fifth cluster, 40, is read only in part.
    const auto fragmented = pattern(cb * 4 + 123, 1);
    image.chain(fragments);
    image.write_file(fragments, fragmented);
    const std::vector<uint32_t> live = {52, 54, 55};
    image.chain(live);
    image.write_file(live, pattern(cb * 3, 6));
    const std::vector<uint32_t> run = {50, 51, 53, 56, 57, 58};
    const auto deleted = pattern(cb * 5 + 300, 2);
    // Written without a chain, so the six clusters are free in the FAT; the 5 clusters and 300
    // bytes end inside cluster 58.
    image.write_file(run, deleted);
    const auto at_end = pattern(cb * 2, 3);
    image.write_file({last - 1, last}, at_end);
    ASSERT_EQ(use(image), fat_ok);
    fat_dir_s dir;
    ASSERT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);

    // 4096 covers two clusters, 700 is not sector-aligned and goes through the file's buffer, and
    // 512 is one sector.
    for (uint32_t chunk : {4096u, 700u, 512u}) {
        SCOPED_TRACE(chunk);
        int result;
        fat_file_s file = open_file(10, uint32_t(fragmented.size()));
        EXPECT_EQ(read_all(file, 0, chunk, result), fragmented);
        EXPECT_EQ(result, fat_ok);
        file = open_file(50, uint32_t(deleted.size()));
        EXPECT_EQ(read_all(file, 1, chunk, result), deleted);
        EXPECT_EQ(result, fat_ok);
    }

    // A run past the last cluster stops there; what was read stays valid.
    fat_file_s file = open_file(last - 1, uint32_t(cb * 4));
    int result;
    // Only the last two clusters exist: 2 of the 4 clusters asked for are read before the failure.
    EXPECT_EQ(read_all(file, 1, 4096, result), at_end);
    EXPECT_EQ(result, fat_internal_error);
    uint32_t got = 1;
    char byte;
    // After a failure, the next read fails too and delivers nothing.
    EXPECT_EQ(f_readdata(&file, &byte, 1, &got, 1), fat_internal_error);
    EXPECT_EQ(got, 0u);

    // A start cluster in use is skipped too: the read gives only free clusters.
    file = open_file(52, uint32_t(cb));
    // Cluster 52 and the next in-use clusters are passed over, so the first cluster read is 53,
    // the third of the run: bytes cb*2 to cb*3.
    EXPECT_EQ(read_all(file, 1, 4096, result), std::vector<uint8_t>(deleted.begin() + ptrdiff_t(cb * 2),
                                                                       deleted.begin() + ptrdiff_t(cb * 3)));
    EXPECT_EQ(result, fat_ok);

    // A cleared chain is broken for a read along the FAT.
    file = open_file(50, uint32_t(deleted.size()));
    // Cluster 50's FAT entry is free, so only its own cluster is read.
    EXPECT_EQ(read_all(file, 0, 4096, result).size(), cb);
    EXPECT_EQ(result, fat_internal_error);
    // Cluster 0 is no data cluster, so nothing is read.
    file = open_file(0, 10);
    EXPECT_EQ(read_all(file, 1, 4096, result).size(), 0u);
    EXPECT_EQ(result, fat_internal_error);
}

// Sectors the disk cannot give fail the read, whether they go straight to the
// caller or through the file's buffer; what came before them stays read.
TEST_F(fat_volume, a_read_past_the_end_of_the_disk_fails_after_what_it_could_read)
{
    fat_image_builder image(2880, 4, 224); // 2 KiB clusters
    const size_t cb = image.cluster_bytes();
    const auto content = pattern(cb * 3, 4);
    // No chain is written, so the read walks the free clusters 100, 101 and 102.
    image.write_file({100, 101, 102}, content);
    // The disk ends halfway through the run's second cluster.
    image.bytes.resize(size_t(image.cluster(101) - image.bytes.data()) + cb / 2);
    ASSERT_EQ(use(image), fat_ok);
    fat_dir_s dir;
    ASSERT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);

    struct cut_case {
        const char* what;
        uint32_t chunk;
        size_t read; // bytes delivered before the failure
    };
    const cut_case cases[] = {
        {"whole sectors: the cluster's read fails whole", 4096, cb},
        {"through the buffer: up to the missing sector", 100, cb + cb / 2},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.what);
        fat_file_s file = open_file(100, uint32_t(content.size()));
        int result;
        EXPECT_EQ(read_all(file, 1, c.chunk, result),
                  std::vector<uint8_t>(content.begin(), content.begin() + ptrdiff_t(c.read)));
        EXPECT_EQ(result, fat_disk_error);
        uint32_t got = 1;
        char byte;
        // The failure sticks: a later read gives fat_internal_error and no bytes.
        EXPECT_EQ(f_readdata(&file, &byte, 1, &got, 1), fat_internal_error);
        EXPECT_EQ(got, 0u);
    }
}

// A read that starts inside a sector takes it from the file's buffer; with
// nothing buffered there is nothing to take.
TEST_F(fat_volume, a_read_inside_a_sector_needs_that_sector_buffered)
{
    fat_image_builder image = floppy();
    const auto content = pattern(1500, 5);
    image.write_file({20, 21, 22}, content);
    ASSERT_EQ(use(image), fat_ok);
    fat_dir_s dir;
    ASSERT_EQ(f_opendir(&dir, &fs_, u"/"), fat_ok);

    fat_file_s file = open_file(20, uint32_t(content.size()));
    char buffer[200];
    uint32_t got = 0;
    // The first 100 bytes leave sector 20 buffered in the file object.
    ASSERT_EQ(f_readdata(&file, buffer, 100, &got, 1), fat_ok);
    ASSERT_EQ(got, 100u);
    // Bytes 100 to 299 come from the 412 bytes left in the buffered sector.
    ASSERT_EQ(f_readdata(&file, buffer, 200, &got, 1), fat_ok);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + got),
              std::vector<uint8_t>(content.begin() + 100, content.begin() + 300));

    fat_file_s unbuffered = open_file(20, uint32_t(content.size()));
    // Position 100 is inside sector 20, which this file never buffered.
    unbuffered.position = 100;
    got = 1;
    EXPECT_EQ(f_readdata(&unbuffered, buffer, 10, &got, 1), fat_internal_error);
    EXPECT_EQ(got, 0u);
}

} // namespace
