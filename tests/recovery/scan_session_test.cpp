#include "fat_only_disk.h"
#include "recovery/raw_recovery.h"
#include "recovery/scan_result_file.h"
#include "recovery/scan_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using test_support::scratch_dir;

namespace {

// A scan-result file of one found JPEG on the volume `device`.
void write_result_file(const std::string& file, const QString& device)
{
    std::vector<raw_file_s> one(1);
    std::memcpy(one[0].extension, "jpg", 3);
    const QByteArray bytes = encode_scan_results({device, one, {}, {}, {}});
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.constData(), bytes.size());
}

// A FAT16 volume whose root holds a deleted folder with a deleted file: a
// scan of it finds a tree.
struct session_fixture : ::testing::Test {
    scratch_dir dir;
    std::string path = dir.file("fat.img");
    volume_item_s fat_volume;
    volume_item_s unknown_volume;

    void SetUp() override
    {
        fat_image_builder image(4096, 1, 16);
        put_short_entry(image.root_entry(0), "\xE5" "A         ", 0x10, 2, 0);
        image.set_fat(2, 0xFFFF);
        put_short_entry(image.cluster(2), "\xE5" "F      TXT", 0x20, 3, 5);
        fat_volume = fat_only_disk(image, path);
        unknown_volume = fat_volume;
        unknown_volume.file_system = QStringLiteral("ext4");
    }
    void TearDown() override { test_support::use_disks({}); }

    // Saves a carving result of one file found on `volume` as `name` in the folder.
    QString save_found(const volume_item_s& volume, const std::string& name) const
    {
        const QString file = QString::fromStdString(dir.file(name));
        raw_recovery_c carver;
        carver.set_volume(volume);
        carver.on_found("jpg", 1024, 5000);
        EXPECT_EQ(carver.save_results(file.toLocal8Bit()), 0);
        return file;
    }

    // Waits for the scan's thread, then handles its end as the callers do.
    static scan_end end_of(scan_session& session)
    {
        session.engine().wait();
        return session.finish();
    }
};

enum class state { idle, busy, ended };

struct protocol_row {
    const char* what;
    state from;
    std::function<bool(scan_session&, session_fixture&)> event;
    bool returns;
    bool busy_after;
    const char* engine_after; // its name in the engine table; "" for none
    // How the scan ends when it is still busy after the event: its stop code
    // and whether a tree was found (-1: either, as the scan races the event);
    // stop_code -1 when it is not waited for.
    int end_code;
    int end_found;
};

TEST_F(session_fixture, follows_the_protocol_table)
{
    using S = scan_session;
    using F = session_fixture;
    const protocol_row rows[] = {
        {"start a FAT scan", state::idle, [](S& s, F& f) { return bool(s.start(f.fat_volume, false)); },
         true, true, "fat", stop_none, 1},
        {"no engine fits", state::idle, [](S& s, F& f) { return bool(s.start(f.unknown_volume, false)); },
         false, false, "", -1, 0},
        {"a deep scan fits any volume", state::idle,
         [](S& s, F& f) { return bool(s.start(f.unknown_volume, true)); }, true, true, "raw", stop_none, 0},
        {"pause without a scan", state::idle, [](S& s, F&) { return s.toggle_pause(); },
         false, false, "", -1, 0},
        {"a second start while busy", state::busy, [](S& s, F& f) { return bool(s.start(f.fat_volume, true)); },
         false, true, "fat", stop_none, 1},
        {"restart while busy", state::busy, [](S& s, F&) { return bool(s.restart()); },
         false, true, "fat", stop_none, 1},
        {"a stop is the user's", state::busy, [](S& s, F&) { s.stop(); return true; },
         true, true, "fat", stop_by_user, -1},
        {"abandon discards them", state::busy, [](S& s, F&) { s.abandon(); return true; },
         true, true, "fat", stop_abandon, 0},
        {"a stop after abandon", state::busy, [](S& s, F&) { s.abandon(); s.stop(); return true; },
         true, true, "fat", stop_abandon, 0},
        {"an abandoned scan waited for", state::busy,
         [](S& s, F&) { s.abandon(); s.finish_abandoned(); return true; },
         true, false, "fat", -1, 0},
        {"restart after the end", state::ended, [](S& s, F&) { return bool(s.restart()); },
         true, true, "fat", stop_none, 1},
        {"the offered deep scan", state::ended, [](S& s, F&) { s.choose_deep(); return bool(s.restart()); },
         true, true, "raw", stop_none, 0},
        {"a stop after the end", state::ended, [](S& s, F&) { s.stop(); return true; },
         true, false, "fat", -1, 0},
    };
    for (const protocol_row& row : rows) {
        SCOPED_TRACE(row.what);
        scan_session session;
        if (row.from != state::idle) {
            ASSERT_TRUE(session.start(fat_volume, false));
            if (row.from == state::ended) {
                ASSERT_TRUE(end_of(session).found);
            }
        }
        EXPECT_EQ(row.event(session, *this), row.returns);
        EXPECT_EQ(session.busy(), row.busy_after);
        EXPECT_EQ(session.engine_name(), row.engine_after);
        if (row.end_code >= 0) {
            const scan_end end = end_of(session);
            EXPECT_EQ(end.stop_code, row.end_code);
            if (row.end_found >= 0) {
                EXPECT_EQ(end.found, row.end_found != 0);
            }
            EXPECT_EQ(session.tree().empty(), !end.found);
        }
        session.abandon();
        session.finish_abandoned();
        EXPECT_FALSE(session.busy());
    }
}

// A volume whose bytes cannot be opened is no volume without deleted files:
// whichever engine would scan it, none starts, and the refusal says why.
TEST_F(session_fixture, a_volume_that_cannot_be_read_is_refused_before_any_engine)
{
    scan_session session;
    EXPECT_EQ(session.start(unknown_volume, false).outcome, scan_start::no_engine);
    ASSERT_TRUE(session.start(fat_volume, false));
    ASSERT_TRUE(end_of(session).found);
    std::filesystem::remove(path);

    const struct {
        const char* file_system;
        bool deep;
    } rows[] = {{"FAT", false}, {"exFAT", false}, {"NTFS", false}, {"ext4", false}, {"FAT", true}, {"", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.file_system) + (r.deep ? " deep" : ""));
        volume_item_s volume = fat_volume;
        volume.file_system = QString::fromLatin1(r.file_system);
        const scan_start start = session.start(volume, r.deep);
        EXPECT_EQ(start.outcome, scan_start::unreadable);
        EXPECT_FALSE(start.why.isEmpty());
        EXPECT_FALSE(session.busy());
        EXPECT_TRUE(session.tree().empty()) << "the last scan's results are gone";
    }
    // Scanned again, as the page's Start and the offered deep scan do.
    EXPECT_EQ(session.restart().outcome, scan_start::unreadable);
    session.choose_deep();
    EXPECT_EQ(session.restart().outcome, scan_start::unreadable);
    EXPECT_FALSE(session.busy());
}

TEST_F(session_fixture, an_end_is_handled_once)
{
    scan_session session;
    ASSERT_TRUE(session.start(fat_volume, false));
    const scan_end end = end_of(session);
    EXPECT_EQ(end.stop_code, stop_none);
    EXPECT_TRUE(end.found);
    // Nothing is busy now: the same results, judged again.
    const scan_end again = session.finish();
    EXPECT_EQ(again.stop_code, stop_none);
    EXPECT_TRUE(again.found);
    EXPECT_EQ(session.tree().folders().size(), 2u);
    // A deleted short name has lost its first letter, and only that.
    EXPECT_EQ(session.tree().path(1), QStringLiteral("/#A"));
    EXPECT_EQ(session.tree().rows(1).size(), 1u);
}

TEST_F(session_fixture, files_deleted_from_the_top_make_a_tree_of_their_own)
{
    struct row {
        const char* what;
        const char* entry; // the root's only entry, or null
        uint8_t attributes;
        size_t root_rows; // 0: no tree at all
    };
    const row rows[] = {
        {"a deleted file in the root", "\xE5" "OLD     TXT", 0x20, 1},
        {"a live file in the root", "LIVE    TXT", 0x20, 0},
        {"nothing in the root", nullptr, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fat_image_builder image(4096, 1, 16);
        if (r.entry)
            put_short_entry(image.root_entry(0), r.entry, r.attributes, 2, 5);
        image.set_fat(2, 0xFFFF);
        scan_session session;
        ASSERT_TRUE(session.start(fat_only_disk(image, dir.file("top.img")), false));
        EXPECT_EQ(end_of(session).found, r.root_rows > 0);
        if (r.root_rows == 0) {
            EXPECT_TRUE(session.tree().empty());
            continue;
        }
        ASSERT_EQ(session.tree().folders().size(), 1u);
        EXPECT_EQ(session.tree().path(0), QStringLiteral("/"));
        EXPECT_EQ(session.tree().rows(0).size(), r.root_rows);
    }
}

TEST_F(session_fixture, clearing_keeps_results_an_export_still_writes)
{
    scan_session session;
    ASSERT_TRUE(session.start(fat_volume, false));
    ASSERT_TRUE(end_of(session).found);
    const int64_t found = session.engine().files_found();
    ASSERT_GT(found, 0);

    session.clear(true);
    EXPECT_TRUE(session.tree().empty());
    EXPECT_EQ(session.engine().files_found(), found);
    session.clear(false);
    EXPECT_EQ(session.engine().files_found(), 0);
}

// Only a deep scan's results go to a scan-result file.
TEST_F(session_fixture, a_file_system_scan_saves_nothing)
{
    scan_session session;
    ASSERT_TRUE(session.start(fat_volume, false));
    ASSERT_TRUE(end_of(session).found);
    const QString file = QString::fromStdString(dir.file("fat.sav"));
    EXPECT_FALSE(session.save(file));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(session_fixture, a_load_finds_its_volume_or_says_why)
{
    const QString saved = save_found(fat_volume, "found.sav");
    const QString not_a_result = QString::fromStdString(path);

    scan_session session;
    load_error error;
    EXPECT_FALSE(session.load(not_a_result, volume_list(), error));
    EXPECT_EQ(error.text(not_a_result), not_a_result + " is not a scan-result file");
    const QString missing = QString::fromStdString(dir.file("missing.sav"));
    EXPECT_FALSE(session.load(missing, volume_list(), error));
    EXPECT_EQ(error.text(missing), missing + " cannot be read");
    EXPECT_FALSE(session.load(saved, {}, error));
    EXPECT_EQ(error.reason, load_error::volume_absent);
    EXPECT_EQ(error.device + u'\\', fat_volume.volume_name);
    EXPECT_TRUE(error.text(saved).startsWith("the volume " + error.device)) << error.text(saved).toStdString();

    // A scan left running is ended first; the load replaces its results.
    ASSERT_TRUE(session.start(fat_volume, false));
    session.abandon();
    ASSERT_TRUE(session.load(saved, volume_list(), error));
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(session.engine_name(), "raw");
    // The carving engine's results go back to a file of their own.
    const QString again = QString::fromStdString(dir.file("again.sav"));
    EXPECT_TRUE(session.save(again));
    EXPECT_TRUE(QFileInfo(again).size() > 0);
    EXPECT_EQ(session.volume().volume_name, fat_volume.volume_name);
    EXPECT_EQ(session.finish().found, true);
    ASSERT_EQ(session.tree().folders().size(), 2u);
    EXPECT_EQ(session.tree().path(1), QStringLiteral("/jpg"));
    ASSERT_EQ(session.tree().rows(1).size(), 1u);
    EXPECT_EQ(session.tree().rows(1)[0].name, QStringLiteral("00000000.jpg"));
    EXPECT_TRUE(session.tree().rows(0).empty());
}

// A result finds its volume by content: in its image moved elsewhere, and
// beside a clone, which has a result of its own. A file saved when volumes
// were named after their place finds the volume at that place.
TEST_F(session_fixture, a_result_finds_its_volume_wherever_its_image_lies)
{
    const QString saved = save_found(fat_volume, "found.sav");
    const QString by_place = QString::fromStdString(dir.file("by_place.sav"));
    write_result_file(by_place.toStdString(), fat_volume.place_name.chopped(1));
    scan_session session;
    load_error error;
    ASSERT_TRUE(session.load(by_place, volume_list(), error));
    EXPECT_EQ(session.volume().volume_name, fat_volume.volume_name);

    std::filesystem::create_directory(dir.path() / "moved");
    const std::string moved = dir.file("moved/renamed.img");
    std::filesystem::rename(path, moved);
    const volume_item_s found = only_disk_volume(moved);
    EXPECT_NE(found.place_name, fat_volume.place_name);
    ASSERT_TRUE(session.load(saved, volume_list(), error));
    EXPECT_EQ(session.volume().mount_path.toStdString(), found.mount_path.toStdString());
    EXPECT_EQ(session.volume().volume_name, fat_volume.volume_name);
    EXPECT_FALSE(session.load(by_place, volume_list(), error));
    EXPECT_EQ(error.reason, load_error::volume_absent);

    const std::string clone = dir.file("clone.img");
    std::filesystem::copy_file(moved, clone);
    test_support::use_disks({moved, clone});
    enumerate_volumes();
    ASSERT_EQ(volume_list().size(), 3);
    // The list is in order of mount paths: the clone's comes first.
    const volume_item_s& of_clone = volume_list()[1];
    ASSERT_EQ(of_clone.disk_number, 1);
    EXPECT_NE(of_clone.volume_name, volume_list()[2].volume_name);
    EXPECT_EQ(volume_list()[2].volume_name, fat_volume.volume_name);
    const QString clone_saved = save_found(of_clone, "clone.sav");
    for (const auto& [file, bound] : {std::pair{saved, 2}, std::pair{clone_saved, 1}}) {
        ASSERT_TRUE(session.load(file, volume_list(), error)) << bound;
        EXPECT_EQ(session.volume().mount_path.toStdString(), volume_list()[bound].mount_path.toStdString());
    }
}

// The saved device path names one volume exactly, with or without its
// trailing backslash; a part of a name names none.
TEST(scan_session_load, binds_only_the_volume_named_whole)
{
    scratch_dir dir;
    volume_item_s first, second;
    first.volume_name = R"(\\?\Volume{11111111-0000-0000-0000-000000000001}\)";
    second.volume_name = R"(\\?\Volume{11111111-0000-0000-0000-000000000002}\)";
    const QList<volume_item_s> volumes = {volume_item_s{}, first, second};

    const struct {
        QString device;
        int bound; // index in `volumes`, -1 for none
    } cases[] = {
        {R"(\\?\Volume{11111111-0000-0000-0000-000000000002})", 2},
        {R"(\\?\Volume{11111111-0000-0000-0000-000000000002}\)", 2},
        {R"(\)", -1},
        {R"(\\?\Volume{)", -1},
        {R"(\\?\Volume{11111111-0000-0000-0000-00000000000)", -1},
        {R"(\\?\Volume{11111111-0000-0000-0000-000000000002}\x)", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        const std::string file = dir.file("found.sav");
        write_result_file(file, c.device);
        scan_session session;
        load_error error;
        EXPECT_EQ(session.load(QString::fromStdString(file), volumes, error), c.bound >= 0);
        if (c.bound >= 0) {
            EXPECT_EQ(session.volume().volume_name, volumes[c.bound].volume_name);
        }
    }
}

} // namespace
