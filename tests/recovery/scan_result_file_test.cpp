/*
 * Tests the scan-result file format. A raw_recovery_c engine saves carved records under a device
 * path, and the tests read the bytes back at fixed offsets, load them into a fresh engine, and
 * pass damaged copies through both decode_scan_results and read_scan_result_file. The checks show
 * a 256-byte header that begins with the device path, followed by 32-byte little-endian records of
 * index, offset, size and an 8-byte extension. Later versions add origins, live marks and copies,
 * and mark the header with a seven-byte tag and a version byte at bytes 240 to 247. A refused file
 * must leave the loading engine's device, records and groups as they were.
 */
#include "recovery/raw_recovery.h"
#include "recovery/recovery_item.h"
#include "recovery/scan_result_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using test_support::read_file;
using test_support::scratch_dir;

namespace {

const QString device = R"(\\?\Volume{5e1f0000-0000-0000-0000-000000010000})";

// Opens with the default truncating mode, so every case starts from a file holding exactly these
// bytes and nothing left from the case before.
void put_file(const std::string& path, const QByteArray& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// The volume name carries a trailing backslash. The header check below expects the saved device
// path without it.
void set_device(raw_recovery_c& engine, const QString& path)
{
    volume_item_s volume;
    volume.volume_name = path + u'\\';
    engine.set_volume(volume);
}

// Compares byte for byte, padding and unused extension bytes included. Two empty vectors count as
// equal without memcmp being called on their data pointers.
bool same_records(const std::vector<raw_file_s>& a, const std::vector<raw_file_s>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// Sorting makes the result independent of the order in which the groups are walked, so two engines
// holding the same records compare equal.
std::vector<std::string> all_names(const raw_recovery_c& engine)
{
    std::vector<std::string> names;
    for (const auto& [extension, group] : engine.found_groups())
        for (const recovery_item_s& row : file_rows(engine.found_records(), group, {}, false))
            names.push_back(extension + "/" + row.name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// The records found are given as type, offset and size, in that order, as the field checks below
// on the second record show.
TEST(scan_result_file, saves_the_described_layout_and_loads_it_back)
{
    scratch_dir dir;
    const QByteArray name = QByteArray::fromStdString(dir.file("found.sav"));
    raw_recovery_c saved;
    set_device(saved, device);
    saved.on_found("jpg", 1024, 5000);
    saved.on_found("png", 0x123456789, 77);
    saved.on_found("abcdefghijk", 512, 1);
    ASSERT_EQ(saved.save_results(name), 0);

    const std::vector<uint8_t> bytes = read_file(name.toStdString());
    // There are no origins, copies or live marks, so the first version is written: 256 + 3 × 32 =
    // 352 bytes, with nothing after the records.
    ASSERT_EQ(bytes.size(), 256u + 3 * 32);
    // Building a std::string from the raw pointer stops at the first NUL, so this checks that the
    // header starts with the path and that the path is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), device.toStdString());
    // The second record starts at 256 + 32 = 288.
    const uint8_t* second = bytes.data() + 256 + 32;
    EXPECT_EQ(qFromLittleEndian<int64_t>(second), 1);
    EXPECT_EQ(qFromLittleEndian<int64_t>(second + 8), 0x123456789);
    EXPECT_EQ(qFromLittleEndian<int64_t>(second + 16), 77);
    // The three-letter type is padded with zero bytes to fill the 8-byte field.
    EXPECT_EQ(std::memcmp(second + 24, "png\0\0\0\0\0", 8), 0);

    raw_recovery_c loaded;
    EXPECT_EQ(loaded.read_results(name), device);
    EXPECT_EQ(loaded.scanned_device(), device);
    // The index, offset, size and extension bytes all come back unchanged. The 11-letter type
    // comes back as "abcdefgh" because the field holds only 8 bytes.
    EXPECT_TRUE(same_records(loaded.found_records(), saved.found_records()));
    // The groups are rebuilt from the records: a long type comes back cut.
    EXPECT_EQ(all_names(loaded), (std::vector<std::string>{"abcdefgh/00000002.abcdefgh",
                                                          "jpg/00000000.jpg",
                                                          "png/00000001.png"}));
}

TEST(scan_result_file, save_is_refused_without_records_or_a_place_to_write_and_keeps_the_old_file)
{
    scratch_dir dir;
    raw_recovery_c engine;
    set_device(engine, device);
    const std::string empty = dir.file("empty.sav");
    // With no records at all, the save is refused before any file is created.
    EXPECT_EQ(engine.save_results(QByteArray::fromStdString(empty)), -1);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(empty)));

    engine.on_found("jpg", 0, 1);
    EXPECT_EQ(engine.save_results(QByteArray::fromStdString(dir.file("no/such/folder.sav"))), -1);

    // A save that fails on its way leaves the file saved before as it was.
    const QByteArray name = QByteArray::fromStdString(dir.file("found.sav"));
    ASSERT_EQ(engine.save_results(name), 0);
    const std::vector<uint8_t> old = read_file(name.toStdString());
    // This gives 1001 records, or 256 + 1001 × 32 = 32288 bytes, well past the 4096-byte limit
    // below, so the write fails partway through.
    for (int i = 0; i < 1000; ++i)
        engine.on_found("png", 512 * i, 10);
    {
        const test_support::file_size_limit full_disk(4096);
        EXPECT_EQ(engine.save_results(name), -1);
    }
    EXPECT_EQ(read_file(name.toStdString()), old);
    // Hidden files are listed too, so a leftover temporary file would show up here next to the
    // kept one.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"found.sav"});
}

// Only a regular file is read: a FIFO must not hold the load until something
// writes to it.
TEST(scan_result_file, a_fifo_is_refused_at_once)
{
    scratch_dir dir;
    const std::string fifo = dir.file("pipe.sav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Holding the FIFO open for writing lets a plain open for reading get past the open call. A
    // load that did not check the file type would then wait in its read.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK); // there, but silent
    ASSERT_GE(writer, 0);
    raw_recovery_c engine;
    auto loading = std::async(std::launch::async,
                              [&] { return engine.read_results(QByteArray::fromStdString(fifo)); });
    // The 30-second bound turns a hang into a failure instead of a stalled test.
    const bool returned = loading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ::close(writer); // ends a read that waits
    EXPECT_TRUE(returned) << "the load waited on the FIFO";
    EXPECT_TRUE(loading.get().isEmpty());
}

// A change made to a file's bytes, and whether the file is still taken.
struct damage {
    const char* what;
    std::function<void(QByteArray&)> apply;
    bool accepted;
};

// Takes the bytes by value, so the shared valid encoding stays intact for every following case.
QByteArray damaged(QByteArray bytes, const damage& c)
{
    c.apply(bytes);
    return bytes;
}

bool same_results(const scan_results_s& a, const scan_results_s& b)
{
    return a.device_path == b.device_path && same_records(a.records, b.records) && a.origins == b.origins &&
           a.copy_of == b.copy_of && a.live == b.live;
}

// The origins or copies' first files a file keeps, by record.
std::map<size_t, carved_origin> given(const std::vector<std::optional<carved_origin>>& by_record)
{
    std::map<size_t, carved_origin> kept;
    for (size_t i = 0; i < by_record.size(); ++i)
        if (by_record[i])
            kept.emplace(i, *by_record[i]);
    return kept;
}

// A negative entry means no copy, so {} and {-1, -1, -1, -1} give the same empty map.
std::map<size_t, int64_t> given(const std::vector<int64_t>& copy_of)
{
    std::map<size_t, int64_t> kept;
    for (size_t i = 0; i < copy_of.size(); ++i)
        if (copy_of[i] >= 0)
            kept.emplace(i, copy_of[i]);
    return kept;
}

// `bytes` decoded from memory, and read from a file in `dir` alike; nothing
// when refused.
std::optional<scan_results_s> decoded(const QByteArray& bytes, const scratch_dir& dir)
{
    const std::string path = dir.file("case.sav");
    put_file(path, bytes);
    scan_results_s from_memory, from_file;
    const int status = decode_scan_results(bytes, &from_memory);
    EXPECT_EQ(read_scan_result_file(QByteArray::fromStdString(path), &from_file), status);
    if (status != 0)
        return std::nullopt;
    EXPECT_TRUE(same_results(from_memory, from_file));
    return from_memory;
}

// `count` records of `size` bytes of one type, 4 KiB apart.
std::vector<raw_file_s> records_4k_apart(int count, int64_t size, const char* extension)
{
    std::vector<raw_file_s> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[size_t(i)].index = i;
        records[size_t(i)].offset = 4096 * i;
        records[size_t(i)].size = size;
        std::memcpy(records[size_t(i)].extension, extension, std::strlen(extension));
    }
    return records;
}

// Every refused file leaves the engine exactly as it was.
TEST(scan_result_file, damaged_files_are_refused_and_change_nothing)
{
    const std::vector<raw_file_s> two = records_4k_apart(2, 10, "gif");
    const QString other = QStringLiteral("\\\\?\\Volume{other}");
    // With empty origins, copies and marks, this encodes in the first version: 256 + 2 × 32 = 320
    // bytes.
    const QByteArray valid = encode_scan_results({other, two, {}, {}, {}});
    // Only the indexes are set, 0 to 4999 in order, which is enough for the file to be taken.
    std::vector<raw_file_s> many(5000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].index = int64_t(i);
    const QByteArray long_file = encode_scan_results({other, many, {}, {}, {}});
    // Field 0 is the index, field 1 the offset and field 2 the size, each 8 bytes wide, at 256 +
    // 32 × record + 8 × field.
    const auto record_field = [](QByteArray& b, int record, int field, int64_t value) {
        qToLittleEndian(value, b.data() + 256 + 32 * record + 8 * field);
    };
    const damage cases[] = {
        {"intact", [](QByteArray&) {}, true},
        {"one record, 288 bytes", [](QByteArray& b) { b.truncate(288); }, true},
        {"many records", [&](QByteArray& b) { b = long_file; }, true},
        {"a bad index far in",
         [&](QByteArray& b) {
             b = long_file;
             // Setting record 4500's index to 0 shows that an index must match the record's
             // position even this far into the file.
             record_field(b, 4500, 0, 0);
         },
         false},
        {"shorter than the header", [](QByteArray& b) { b.truncate(255); }, false},
        {"header only", [](QByteArray& b) { b.truncate(256); }, false},
        {"287 bytes", [](QByteArray& b) { b.truncate(287); }, false},
        {"300 bytes", [](QByteArray& b) { b.truncate(300); }, false},
        {"trailing partial record", [](QByteArray& b) { b.append('x'); }, false},
        {"indexes swapped",
         [&](QByteArray& b) {
             record_field(b, 0, 0, 1);
             record_field(b, 1, 0, 0);
         }, false},
        {"index beyond the records", [&](QByteArray& b) { record_field(b, 1, 0, 5); }, false},
        {"negative offset", [&](QByteArray& b) { record_field(b, 1, 1, -512); }, false},
        {"negative size", [&](QByteArray& b) { record_field(b, 0, 2, -1); }, false},
        {"no device path", [](QByteArray& b) { b[0] = '\0'; }, false},
    };

    scratch_dir dir;
    const std::string good = dir.file("good.sav");
    // This engine is the state every refused case must leave untouched.
    raw_recovery_c reference;
    set_device(reference, device);
    reference.on_found("jpg", 512, 100);
    ASSERT_EQ(reference.save_results(QByteArray::fromStdString(good)), 0);

    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = damaged(valid, c);
        const std::string path = dir.file("case.sav");
        put_file(path, bytes);

        raw_recovery_c engine;
        // Each case engine first holds the reference results, so a refused load can be seen to
        // keep them.
        ASSERT_EQ(engine.read_results(QByteArray::fromStdString(good)), device);
        const QString result = engine.read_results(QByteArray::fromStdString(path));
        if (c.accepted) {
            EXPECT_EQ(result, other);
            // The accepted sizes give (320 − 256) / 32 = 2 records for the intact file, 1 for the
            // file cut to 288 bytes and 5000 for the long one.
            EXPECT_EQ(engine.found_records().size(), size_t(bytes.size() - 256) / 32);
            continue;
        }
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(engine.scanned_device(), device);
        EXPECT_TRUE(same_records(engine.found_records(), reference.found_records()));
        EXPECT_EQ(all_names(engine), all_names(reference));
    }

    raw_recovery_c engine;
    EXPECT_TRUE(engine.read_results(QByteArray::fromStdString(dir.file("missing.sav"))).isEmpty());
    // A directory is refused just like a missing file.
    EXPECT_TRUE(engine.read_results(QByteArray::fromStdString(dir.path().string())).isEmpty());
}

} // namespace

// Results with origins are written in the second version, which keeps them;
// one that does not hold together is refused whole, from memory and from a
// file alike.
TEST(scan_result_file, origins_are_kept_in_the_second_version)
{
    const std::vector<raw_file_s> three = records_4k_apart(3, 100, "png");
    // The non-ASCII name checks that the text comes back unchanged through the round trip.
    carved_origin named{QStringLiteral("/?/100CANON"), QStringLiteral("Strand \u00e9t\u00e9.png"), QStringLiteral("fat"),
                        1577934246, 1577934000, 1577836800};
    const scan_results_s results{QStringLiteral("/dev/sdz1"), three, {std::nullopt, named, std::nullopt}, {}, {}};
    const QByteArray valid = encode_scan_results(results);
    EXPECT_EQ(valid.mid(240, 8), QByteArray("ZORVSAV\x02", 8));
    // Without origins, the same records are written in the first version.
    EXPECT_EQ(encode_scan_results({results.device_path, three, {}, {}, {}}).size(), 256 + 3 * 32); // the first version

    const auto field = [](QByteArray& b, qsizetype at, int64_t value) { qToLittleEndian(value, b.data() + at); };
    // The origins start right after the three records, at 256 + 96 = 352.
    const qsizetype origins_at = 256 + 3 * 32;
    const damage cases[] = {
        {"intact", [](QByteArray&) {}, true},
        {"no records counted", [&](QByteArray& b) { field(b, 248, 0); }, false},
        {"more records counted than there are", [&](QByteArray& b) { field(b, 248, 6); }, false},
        {"an origin of a record not there", [&](QByteArray& b) { field(b, origins_at, 3); }, false},
        {"an origin cut short", [](QByteArray& b) { b.chop(1); }, false},
        {"an origin named twice",
         [&](QByteArray& b) { b.append(b.mid(origins_at)); }, false},
        {"a path that is not one", [&](QByteArray& b) { b[origins_at + 32 + 2 + 3 + 2] = 'x'; }, false},
    };
    scratch_dir dir;
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<scan_results_s> taken = decoded(damaged(valid, c), dir);
        EXPECT_EQ(taken.has_value(), c.accepted);
        if (taken) {
            EXPECT_TRUE(same_results(*taken, results));
        }
    }
}

// Each file is written in the oldest version that keeps what it holds: the
// third for copies and live marks, which come back as they were; a third
// that does not hold together is refused whole.
TEST(scan_result_file, copies_and_live_marks_are_kept_in_the_third_version)
{
    const std::vector<raw_file_s> four = records_4k_apart(4, 100, "jpg");
    carved_origin named{QStringLiteral("/DCIM"), QStringLiteral("a.jpg"), QStringLiteral("fat"), 1, 2, 3};
    const std::vector<std::optional<carved_origin>> origins = {std::nullopt, named, std::nullopt, std::nullopt};
    const std::vector<int64_t> copy_of = {-1, -1, 0, 1};
    const std::vector<uint8_t> live = {1, 0, 0, 1};
    const struct {
        const char* what;
        scan_results_s results;
        int version;
    } versions[] = {
        {"records alone", {device, four, {}, {}, {}}, 1},
        {"no copy, nothing told", {device, four, {}, {-1, -1, -1, -1}, {}}, 1},
        {"origins", {device, four, origins, {}, {}}, 2},
        {"live marks", {device, four, {}, {}, live}, 3},
        {"none live, but told", {device, four, {}, {}, {0, 0, 0, 0}}, 3},
        {"copies", {device, four, {}, copy_of, {}}, 3},
        {"all", {device, four, origins, copy_of, live}, 3},
    };
    scratch_dir dir;
    for (const auto& v : versions) {
        SCOPED_TRACE(v.what);
        const QByteArray bytes = encode_scan_results(v.results);
        // A file without the tag is taken as version 1. Otherwise the version is the byte at
        // offset 247.
        EXPECT_EQ(bytes.mid(240, 7) == "ZORVSAV" ? int(bytes[247]) : 1, v.version);
        const std::optional<scan_results_s> taken = decoded(bytes, dir);
        ASSERT_TRUE(taken);
        // The live marks are compared as stored, so results that gave no marks must come back with
        // none.
        EXPECT_EQ(taken->live, v.results.live);
        EXPECT_EQ(given(taken->origins), given(v.results.origins));
        EXPECT_EQ(given(taken->copy_of), given(v.results.copy_of));
    }

    const QByteArray valid = encode_scan_results({device, four, origins, copy_of, live});
    // The live marks follow the records directly, as an 8-byte count and then one byte per record:
    // 384 + 8 + 4 = 396 is where the copies begin.
    const qsizetype marks_at = 256 + 4 * 32, copies_at = marks_at + 8 + 4;
    const auto field = [](QByteArray& b, qsizetype at, int64_t value) { qToLittleEndian(value, b.data() + at); };
    const damage cases[] = {
        {"intact", [](QByteArray&) {}, true},
        {"fewer live marks than records", [&](QByteArray& b) { field(b, marks_at, 3); }, false},
        {"a live mark neither 0 nor 1", [&](QByteArray& b) { b[marks_at + 8 + 1] = 2; }, false},
        {"more copies than records", [&](QByteArray& b) { field(b, copies_at, 5); }, false},
        {"a copy of a later file", [&](QByteArray& b) { field(b, copies_at + 8 + 8, 3); }, false},
        {"a copy of itself", [&](QByteArray& b) { field(b, copies_at + 8 + 8, 2); }, false},
        {"a copy of a copy", [&](QByteArray& b) { field(b, copies_at + 8 + 16 + 8, 2); }, false},
        {"a copy of no file", [&](QByteArray& b) { field(b, copies_at + 8 + 8, -1); }, false},
        {"copies out of order",
         [&](QByteArray& b) {
             // Swapping the records of the two pairs is refused, which shows the pairs must come
             // in increasing record order.
             field(b, copies_at + 8, 3);
             field(b, copies_at + 8 + 16, 2);
         },
         false},
        {"cut in the copies", [&](QByteArray& b) { b.truncate(copies_at + 8 + 20); }, false},
        {"a version to come", [](QByteArray& b) { b[247] = 4; }, false},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<scan_results_s> taken = decoded(damaged(valid, c), dir);
        EXPECT_EQ(taken.has_value(), c.accepted);
        if (taken) {
            EXPECT_TRUE(same_results(*taken, {device, four, origins, copy_of, live}));
        }
    }
}
