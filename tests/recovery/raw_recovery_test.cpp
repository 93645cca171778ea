/*
 * Tests the carving engine raw_recovery_c. on_found appends records in discovery order and groups
 * them by their full reported extension. Its control values are progress, the paused flag, the
 * stop code and the scanned device, and reset clears all of them except the device. recover_file
 * copies a record's bytes from the volume. The fixture builds a volume image, keeps a copy of its
 * bytes and checks in TearDown that no test wrote to it. The cases cover exact copies, zeros over
 * sectors the mapfile marks bad, failures that leave no file behind, and a full scan over real
 * pictures placed in an empty volume.
 */
#include "recovery/raw_recovery.h"
#include "recovery/export_item.h"
#include "recovery/recovery_item.h"
#include "damaged_image.h"
#include "test_support.h"
#include "volume_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace raw_test;
using test_support::read_file;
using test_support::scratch_dir;

namespace {

// Lists the row names that file_rows makes for one extension group, in the group's order.
std::vector<std::string> names_of(const raw_recovery_c& engine, const std::string& group)
{
    std::vector<std::string> names;
    for (const recovery_item_s& row :
         file_rows(engine.found_records(), engine.found_groups().at(group), {}, false))
        names.push_back(row.name.toStdString());
    return names;
}

TEST(raw_engine_records, follow_discovery_order_and_group_by_whole_extension)
{
    raw_recovery_c engine;
    const char* reported[] = {"jpg", "png", "jpg", "abcdefgh", "abcdefghij",
                              "png", "jpg", "gif", "gif", "jpg"};
    // Record i gets offset 512 * i and size 100 + i, so each field can be traced back to its call.
    for (int i = 0; i < 10; ++i)
        engine.on_found(reported[i], 512 * i, 100 + i);

    ASSERT_EQ(engine.found_records().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const raw_file_s& r = engine.found_records()[size_t(i)];
        EXPECT_EQ(r.index, i);
        EXPECT_EQ(r.offset, 512 * i);
        EXPECT_EQ(r.size, 100 + i);
    }
    // Eight characters fill the field; a longer type is cut in the record only.
    EXPECT_EQ(std::memcmp(engine.found_records()[3].extension, "abcdefgh", 8), 0);
    // The ten-character type is stored as its first eight characters, with no terminator in the
    // field.
    EXPECT_EQ(std::memcmp(engine.found_records()[4].extension, "abcdefgh", 8), 0);

    // The five groups are jpg, png, gif and the two long types, which stay apart because groups
    // use the whole reported extension.
    EXPECT_EQ(engine.found_groups().size(), 5u);
    EXPECT_EQ(names_of(engine, "jpg"), (std::vector<std::string>{
                                           "00000000.jpg", "00000002.jpg", "00000006.jpg",
                                           "00000009.jpg"}));
    EXPECT_EQ(names_of(engine, "png"),
              (std::vector<std::string>{"00000001.png", "00000005.png"}));
    EXPECT_EQ(names_of(engine, "abcdefgh"), (std::vector<std::string>{"00000003.abcdefgh"}));
    // The row name takes the eight-character extension from the record, even though the group
    // carries the full ten-character type.
    EXPECT_EQ(names_of(engine, "abcdefghij"), (std::vector<std::string>{"00000004.abcdefgh"}));
}

TEST(raw_engine_control, flags_live_in_the_control_block_and_reset_clears_all_but_the_device)
{
    raw_recovery_c engine;
    volume_item_s volume;
    volume.volume_name = R"(\\?\Volume{1234}\)";
    engine.set_volume(volume);
    // The trailing backslash of the volume name is dropped from the scanned device.
    EXPECT_EQ(engine.scanned_device(), QString(R"(\\?\Volume{1234})"));

    engine.set_progress(0.25);
    engine.set_paused(1);
    engine.set_stop(3);
    // A record found while the flags are set does not change them.
    engine.on_found("jpg", 0, 10);
    EXPECT_EQ(engine.progress(), 0.25);
    EXPECT_EQ(engine.paused(), 1);
    EXPECT_EQ(engine.stop_code(), 3);

    engine.reset();
    EXPECT_EQ(engine.progress(), 0.0);
    EXPECT_EQ(engine.paused(), 0);
    EXPECT_EQ(engine.stop_code(), 0);
    EXPECT_TRUE(engine.found_records().empty());
    EXPECT_TRUE(engine.found_groups().empty());
    EXPECT_EQ(engine.scanned_device(), QString(R"(\\?\Volume{1234})"));

    std::wstring path = L"kept";
    // After reset there are no records, yet file_path for id 0 returns 0 and leaves the caller's
    // string as it was.
    EXPECT_EQ(engine.file_path(0, &path), 0);
    EXPECT_EQ(path, L"kept");
}

class raw_recover_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The image is built first, so original holds its bytes before any recovery runs.
        volume = make_volume_image(image);
        ASSERT_FALSE(volume.volume_name.isEmpty());
        engine.set_volume(volume);
        original = read_file(image);
    }
    // Recovery must only read, so the image must match its bytes from before the test.
    void TearDown() override { EXPECT_EQ(read_file(image), original) << "the volume was written"; }

    QString out(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

    scratch_dir dir;
    std::string image = dir.file("disk.img");
    volume_item_s volume;
    raw_recovery_c engine;
    std::vector<uint8_t> original;
};

TEST_F(raw_recover_file, copies_exactly_the_recorded_bytes)
{
    struct extent {
        int64_t offset;
        int64_t size;
    };
    // The cases are a sector-aligned start, an unaligned start, whole read chunks, a record ending
    // exactly at the volume's end, and a zero-length record that must produce an empty file.
    const extent cases[] = {
        {0, 512},
        {1003, 20000},    // not on a sector: no leading bytes of the sector
        {16384, 3 * 8192}, // whole read chunks
        {int64_t(partition_length) - 100, 100}, // ends with the volume
        {4096, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        engine.on_found("bin", cases[i].offset, cases[i].size);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const QString path = out("out" + std::to_string(i));
        ASSERT_EQ(engine.recover_file(int64_t(i), path), 0);
        // The expected bytes are the pattern taken at the record's position on the disk, the
        // partition start plus the record offset.
        EXPECT_EQ(read_file(path.toStdString()),
                  pattern(partition_start + uint64_t(cases[i].offset), size_t(cases[i].size)));
    }
}

// Records over bad sectors, as the disk's ddrescue map marks them: written
// whole, with zeros for the bad sectors alone, and damaged; a record over
// nothing but bad sectors is a failure.
TEST_F(raw_recover_file, bad_sectors_become_zeros_and_the_file_is_damaged)
{
    const uint64_t first = partition_start / 512;
    // The mapfile marks volume sectors 10 and 40 through 47 bad, given as disk sectors by adding
    // the partition's first sector.
    std::ofstream(image + ".map") << test_support::ddrescue_mapfile(
        image_length, {{first + 10, first + 11}, {first + 40, first + 48}});
    engine.on_found("bin", 1003, 20000); // volume sectors 1 to 41
    engine.on_found("bin", 40 * 512, 8 * 512);
    ASSERT_EQ(engine.recover_file(0, out("damaged")), recovered_damaged);
    std::vector<uint8_t> expected = pattern(partition_start + 1003, 20000);
    // Sector 10 starts at byte 5120, which is 5120 - 1003 = 4117 bytes into the record, and ends
    // 512 bytes later.
    std::fill(expected.begin() + (10 * 512 - 1003), expected.begin() + (11 * 512 - 1003), 0);
    // The record's last bytes lie in sectors 40 and 41, both inside the bad range, so everything
    // from 40 * 512 - 1003 = 19477 to the end is zero.
    std::fill(expected.begin() + (40 * 512 - 1003), expected.end(), 0);
    EXPECT_EQ(read_file(out("damaged").toStdString()), expected);
    // Record 1 lies wholly in sectors 40 to 47, so nothing can be read and the result is a failure
    // rather than a damaged file.
    EXPECT_EQ(engine.recover_file(1, out("lost")), -1);
}

// Records a foreign scan-result file may hold: the volume cannot give all
// their bytes, so they are failures and the export leaves nothing of them.
TEST_F(raw_recover_file, records_the_volume_cannot_fill_are_failures)
{
    const QDir folder(out("export"));
    ASSERT_TRUE(folder.mkpath("."));
    const struct {
        const char* what;
        int64_t offset, size;
    } cases[] = {
        {"runs past the end of the volume", int64_t(partition_length) - 100, 1000},
        {"starts beyond the volume", int64_t(partition_length) + 4096, 10},
        {"starts far beyond the volume", int64_t(1) << 60, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // reset empties the records between cases, so each case's record is always at index 0.
        engine.reset();
        engine.on_found("bin", c.offset, c.size);
        EXPECT_EQ(export_item(engine, folder, to_recovery_item(engine.found_records()[0], 0)), -1);
        // The folder must stay empty, with not even hidden or partly written files left behind.
        EXPECT_TRUE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST_F(raw_recover_file, fails_without_creating_a_file)
{
    engine.on_found("bin", 0, 100);
    engine.on_found("bin", -1, 100); // cannot be positioned
    struct failure {
        const char* what;
        int64_t id;
        QString device;
    };
    const QString device = engine.scanned_device();
    // The low 32 bits of 1 << 32 are 0, a valid record id, so that case shows ids are not cut to
    // 32 bits. Record 1 has offset -1, which cannot be sought.
    const failure cases[] = {
        {"negative id", -1, device},
        {"id past the records", 2, device},
        {"id whose low 32 bits are a record", int64_t(1) << 32, device},
        {"offset that cannot be sought", 1, device},
        {"device that cannot be opened", 0, R"(\\?\Volume{00000000-0000-0000-0000-000000000000}\)"},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.what);
        volume_item_s v = volume;
        v.volume_name = c.device;
        engine.set_volume(v);
        const QString path = out("never");
        EXPECT_EQ(engine.recover_file(c.id, path), -1);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    engine.set_volume(volume);
    // A destination whose folders do not exist also fails.
    EXPECT_EQ(engine.recover_file(0, out("missing/folder/file")), -1);
}

// Real pictures laid at sector starts of an empty volume are found with their
// true offsets and sizes and come back byte for byte under their names.
TEST(raw_scan, finds_pictures_and_recovers_them_whole)
{
    if (!test_support::have_program("convert"))
        return test_support::skip_missing("convert");
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    const volume_item_s volume = make_volume_image(image);
    // Zeroing the whole partition removes anything that could be mistaken for a file, so only the
    // two pictures can be found.
    test_support::write_bytes(image, partition_start, std::vector<uint8_t>(partition_length, 0));
    // Noise pictures, large enough to take several read chunks.
    ASSERT_EQ(test_support::run("convert -size 200x150 -seed 1 plasma: '" + dir.file("a.png") +
                                "' && convert -size 300x200 -seed 2 plasma: -quality 85 '" +
                                dir.file("b.jpg") + "'"),
              0);
    const std::vector<uint8_t> png = read_file(dir.file("a.png"));
    const std::vector<uint8_t> jpg = read_file(dir.file("b.jpg"));
    const int64_t png_at = 10 * 512;
    // The jpg starts at the first sector boundary at or below the png's end plus 4096; for a
    // 60000-byte png that is (5120 + 60000 + 4096) / 512 * 512 = 69120.
    const int64_t jpg_at = (png_at + int64_t(png.size()) + 4096) / 512 * 512;
    ASSERT_LT(uint64_t(jpg_at) + jpg.size(), partition_length);
    test_support::write_bytes(image, partition_start + uint64_t(png_at), png);
    test_support::write_bytes(image, partition_start + uint64_t(jpg_at), jpg);
    const std::vector<uint8_t> before = read_file(image);

    // The library is initialised before the engine is made and started.
    raw_recovery_c::initialise_library();
    raw_recovery_c engine;
    engine.reset();
    engine.set_volume(volume);
    engine.start();
    ASSERT_TRUE(engine.wait(60000));
    EXPECT_EQ(engine.stop_code(), 0);

    // Records come in discovery order, so the png, which lies lower on the volume, is first.
    ASSERT_EQ(engine.found_records().size(), 2u);
    const raw_file_s& first = engine.found_records()[0];
    const raw_file_s& second = engine.found_records()[1];
    EXPECT_EQ(std::string(first.extension), "png");
    EXPECT_EQ(first.offset, png_at);
    EXPECT_EQ(first.size, int64_t(png.size()));
    EXPECT_EQ(std::string(second.extension), "jpg");
    EXPECT_EQ(second.offset, jpg_at);
    EXPECT_EQ(second.size, int64_t(jpg.size()));

    const QDir folder(QString::fromStdString(dir.path().string()));
    for (const auto& [group, content] : {std::pair{"png", &png}, std::pair{"jpg", &jpg}}) {
        const std::vector<recovery_item_s> rows =
            file_rows(engine.found_records(), engine.found_groups().at(group), {}, false);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(export_item(engine, folder, rows[0]), 0);
        // The file written under the row's name must equal the picture that was laid on the
        // volume.
        EXPECT_EQ(read_file(folder.filePath(rows[0].name).toStdString()), *content) << group;
    }
    EXPECT_EQ(read_file(image), before) << "the volume was written";
}

} // namespace
