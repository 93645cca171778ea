#include "exfat_image_builder.h"
#include "fat_image_builder.h"
#include "fat_only_disk.h"
#include "recovery/exfat_recovery.h"
#include "recovery/result_tree.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <map>
#include <string>

using test_support::scratch_dir;

namespace {

std::u16string u16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A 16 MiB exFAT volume of 4 KiB clusters as the only disk, filled by each
// test, checked by fsck.exfat while whole, then given its deletions.
struct exfat_engine : ::testing::Test {
    scratch_dir dir;
    std::string path = dir.file("exfat.img");
    exfat_image_builder image;
    exfat_recovery_c engine;

    void SetUp() override
    {
        if (!test_support::have_program("mkfs.exfat"))
            return test_support::skip_missing("mkfs.exfat");
        ASSERT_TRUE(image.format(path, 16 << 20, 4096));
    }
    void TearDown() override { test_support::use_disks({}); }

    // The volume as built is sound, as far as fsck.exfat can tell.
    void expect_sound()
    {
        image.save();
        if (test_support::can_check_with("fsck.exfat")) {
            EXPECT_EQ(image.check(), 0) << "fsck.exfat finds the image unsound";
        }
    }
    void scan()
    {
        image.save();
        const volume_item_s volume = only_disk_volume(path);
        engine.reset();
        engine.set_volume(volume);
        engine.start();
        ASSERT_TRUE(engine.wait(120000));
    }
    // Each listed file by "folder/name", with its row.
    std::map<std::u16string, recovery_item_s> listed() const
    {
        std::map<std::u16string, recovery_item_s> rows;
        const result_tree tree = result_tree::of_entries(engine.entries());
        for (size_t i = 0; i < tree.folders().size(); ++i)
            for (const recovery_item_s& row : tree.rows(i)) {
                QString folder = tree.path(i);
                if (!folder.endsWith(u'/'))
                    folder += u'/';
                rows[(folder + row.name).toStdU16String()] = row;
            }
        return rows;
    }
    std::vector<uint8_t> recovered(int64_t id)
    {
        const std::string out = dir.file("out");
        if (engine.recover_file(id, QString::fromStdString(out)) != recovered_ok)
            return {};
        return test_support::read_file(out);
    }
    static constexpr int recovered_ok = 0;
};

// Every deleted file and folder comes back under its true folder with its
// whole name: every length from 1 to 255, letters beyond ASCII (an emoji as a
// surrogate pair), a folder deleted with its contents. Live files are not listed.
TEST_F(exfat_engine, deleted_files_are_listed_whole_under_their_folders)
{
    exfat_image_builder::directory root = image.root();
    exfat_image_builder::directory docs;
    image.add_folder(root, u"Docs", docs, 24);
    std::vector<exfat_image_builder::file> deleted;
    std::vector<std::u16string> expected;
    for (size_t length = 1; length <= 255; ++length) {
        std::u16string name = u16(std::to_string(length) + "-");
        while (name.size() < length)
            name += char16_t(u'a' + name.size() % 26);
        name.resize(length);
        deleted.push_back(image.add_file(docs, name, pattern(100, unsigned(length))));
        expected.push_back(u"/Docs/" + name);
    }
    deleted.push_back(image.add_file(docs, u"empty.txt", {})); // no cluster
    expected.push_back(u"/Docs/empty.txt");
    const std::u16string foreign = u"Ünïcødé файл 文件 \U0001F600.txt";
    deleted.push_back(image.add_file(docs, foreign, pattern(10, 1)));
    expected.push_back(u"/Docs/" + foreign);
    image.add_file(root, u"kept.txt", pattern(10, 2));

    exfat_image_builder::directory old_dir, older_dir;
    const auto old_folder = image.add_folder(root, u"Old Photos", old_dir);
    const auto inner = image.add_file(old_dir, u"inner.bin", pattern(5000, 3));
    const auto older_folder = image.add_folder(old_dir, u"Older", older_dir);
    const auto deep = image.add_file(older_dir, u"deep.txt", pattern(10, 4));
    expected.push_back(u"/Old Photos/inner.bin");
    expected.push_back(u"/Old Photos/Older/deep.txt");
    expect_sound();
    for (const auto& f : deleted)
        image.remove(f);
    for (const auto& f : {deep, older_folder, inner, old_folder})
        image.remove(f);
    scan();

    const auto rows = listed();
    std::vector<std::u16string> names;
    for (const auto& [name, row] : rows) {
        names.push_back(name);
        EXPECT_TRUE(row.attributes & exfat_attribute_deleted) << QString::fromStdU16String(name).toStdString();
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(engine.stop_code(), 0);
    const std::string out = dir.file("empty.txt");
    ASSERT_TRUE(rows.count(u"/Docs/empty.txt"));
    EXPECT_EQ(engine.recover_file(rows.at(u"/Docs/empty.txt").id, QString::fromStdString(out)), recovered_ok);
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(std::filesystem::file_size(out), 0u);
}

// Content as exFAT leaves it: a run without a chain exactly; a fragmented
// file's chain zeroed, read over the free clusters between the live file's;
// zeros past the valid length; a file whose start a live file took flagged.
TEST_F(exfat_engine, deleted_files_come_back_byte_for_byte)
{
    const uint32_t cb = image.cluster_bytes();
    exfat_image_builder::directory root = image.root();
    exfat_image_builder::directory folder;
    image.add_folder(root, u"Card", folder, 2);
    const auto reused = image.add_file(folder, u"reused.txt", pattern(cb, 9));
    const std::vector<uint8_t> photo = pattern(3 * cb + 100, 5);
    const auto photo_file = image.add_file(folder, u"photo.jpg", photo);

    const std::vector<uint8_t> video = pattern(2 * cb + 10, 6);
    const uint64_t valid = cb + 1000;
    const std::vector<uint32_t> video_clusters = image.allocate(3);
    const auto video_file = image.add_file(folder, u"video.mp4", video, video_clusters, false, valid);
    // What the volume holds past the valid length is no part of the file.
    std::fill_n(image.at(image.cluster_offset(video_clusters[1]) + 1000), cb - 1000, 0xAA);

    const std::vector<uint32_t> block = image.allocate(5);
    const std::vector<uint8_t> fragmented = pattern(2 * cb + 7, 7);
    const auto fragmented_file =
        image.add_file(folder, u"notes.doc", fragmented, {block[0], block[2], block[4]}, true, fragmented.size());
    image.add_file(folder, u"between.dat", pattern(2 * cb, 8), {block[1], block[3]}, true, 2 * cb);
    expect_sound();

    for (const auto& f : {reused, photo_file, video_file, fragmented_file})
        image.remove(f);
    // A new file takes the lowest free cluster: the start of reused.txt.
    image.add_file(folder, u"new.txt", pattern(10, 10));
    scan();

    std::vector<uint8_t> video_expected(video.begin(), video.begin() + valid);
    video_expected.resize(video.size(), 0);
    const auto rows = listed();
    const struct {
        const char16_t* name;
        std::vector<uint8_t> content;
        bool overwritten;
    } cases[] = {
        {u"/Card/photo.jpg", photo, false},
        {u"/Card/video.mp4", video_expected, false},
        {u"/Card/notes.doc", fragmented, false},
        {u"/Card/reused.txt", pattern(10, 10), true},
    };
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        const std::string name = QString::fromStdU16String(c.name).toStdString();
        ASSERT_TRUE(rows.count(c.name)) << name;
        const recovery_item_s& row = rows.at(c.name);
        EXPECT_EQ(engine.overwritten(row.id), c.overwritten) << name;
        std::vector<uint8_t> got = recovered(row.id);
        if (c.overwritten)
            got.resize(10); // what the new file wrote over its start
        EXPECT_EQ(got, c.content) << name;
    }
}

// A deleted set whose checksum fails is listed while its stream entry agrees
// with its name entries, and passed over when a name entry was changed too.
TEST_F(exfat_engine, a_damaged_set_is_kept_while_its_stream_entry_is_sound)
{
    exfat_image_builder::directory root = image.root();
    exfat_image_builder::directory folder;
    image.add_folder(root, u"Card", folder);
    const auto touched = image.add_file(folder, u"touched.txt", pattern(10, 1));
    const auto renamed = image.add_file(folder, u"renamed.txt", pattern(10, 2));
    expect_sound();
    image.remove(touched);
    image.remove(renamed);
    image.at(touched.position)[12] ^= 0x01; // its modification time
    image.at(renamed.entries[2])[2] ^= 0x01; // the first letter of its name
    scan();
    const auto rows = listed();
    EXPECT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.count(u"/Card/touched.txt"));
}

// The backup boot region stands in for a damaged main one; with both
// damaged nothing is read.
TEST_F(exfat_engine, the_backup_boot_region_serves_when_the_main_one_is_damaged)
{
    exfat_image_builder::directory root = image.root();
    exfat_image_builder::directory folder;
    image.add_folder(root, u"Card", folder);
    image.remove(image.add_file(folder, u"lost.txt", pattern(10, 1)));
    const struct {
        const char* what;
        uint64_t damaged; // bytes into the volume
        bool listed;
    } cases[] = {
        {"main boot sector", 0x48, true},
        {"main checksum sector", 11 * 512, true},
        {"main and backup boot sectors", 0x48, false},
    };
    for (const auto& c : cases) {
        image.at(c.damaged)[0] ^= 0xFF;
        if (!c.listed)
            image.at(12 * 512 + c.damaged)[0] ^= 0xFF;
        scan();
        EXPECT_EQ(listed().count(u"/Card/lost.txt"), c.listed ? 1u : 0u) << c.what;
        image.at(c.damaged)[0] ^= 0xFF;
        if (!c.listed)
            image.at(12 * 512 + c.damaged)[0] ^= 0xFF;
    }
}

TEST(exfat_time, counts_the_10_ms_steps_and_the_offset_from_utc)
{
    // 2024-02-29 23:59:58, and 1.99 s in 10 ms steps.
    const uint32_t packed = (44u << 25) | (2u << 21) | (29u << 16) | (23u << 11) | (59u << 5) | 29u;
    const int64_t utc = 1709251198; // that time in UTC
    const struct {
        uint8_t ten_ms;
        uint8_t offset;
        int64_t seconds;
    } cases[] = {
        {0, 0x80, utc},                     // UTC
        {199, 0x80, utc + 1},               // the steps add whole seconds only
        {0, 0x80 | 8, utc - 2 * 3600},      // UTC+2: two hours earlier in UTC
        {0, 0x80 | 0x7C, utc + 3600},       // UTC-1: -4 quarters in seven bits
    };
    for (const auto& c : cases)
        EXPECT_EQ((exfat::timestamp{packed, c.ten_ms, c.offset}.seconds()), c.seconds)
            << int(c.ten_ms) << " " << int(c.offset);
    EXPECT_EQ((exfat::timestamp{0, 0, 0x80}.seconds()), 0); // no date
}

} // namespace
