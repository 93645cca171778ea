/*
 * Tests writing recovered rows to disk through export_item, copy_file and recovery_file_c. The
 * scripted engine stands in for a real one: instead of reading a volume, it writes "content <id>",
 * records each call, and can be told to fail, report damage, know a live path or block on a
 * semaphore. export_item is checked for where bytes go: through the engine into a name of its own,
 * or by copying a live NTFS file. It is also checked for which names it picks in a folder that
 * already holds things, and that a failure leaves nothing. recovery_file_c is run in the
 * background, and its single report and its refusal of a second start are checked.
 */
#include "recovery/copy_file.h"
#include "recovery/export_item.h"
#include "recovery/ntfs_recovery.h"
#include "recovery/recovery_file.h"
#include "recovery/recovery_stop.h"
#include "recovery/result_tree.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using test_support::read_file;
using test_support::scratch_dir;

namespace {

// An engine that writes "content <id>" and remembers every call; for the
// ids in `failing` it fails after writing, leaving a partial file. Over the
// NTFS engine, that engine's own choice between a deleted and a live file
// goes to these writes.
template <class Base>
class scripted : public Base {
public:
    // These overrides leave the engine with no volume, no progress and no state, so only
    // recover_file and file_path do anything.
    void set_volume(const volume_item_s&) override {}
    double progress() const override { return 0; }
    void set_progress(double) override {}
    void set_stop(int) override {}
    int paused() const override { return 0; }
    void set_paused(int) override {}
    int64_t entries_read() const override { return 0; }
    void reset() override {}

    // The call is recorded before the file is opened, so even a failed open is counted. An id in
    // `failing` returns -1 after writing, leaving a partial file. An id in `damaged` returns
    // recovered_damaged. `failing` is checked first.
    int recover_file(int64_t id, QString path) override
    {
        if (hold)
            hold->acquire();
        recovered.push_back({id, path});
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return -1;
        out.write(("content " + std::to_string(id)).c_str());
        return failing.count(id) ? -1 : damaged.count(id) ? int(recovered_damaged) : 0;
    }
    // Returns -1 when no live path is set for the id. Otherwise it appends to whatever `out`
    // already holds.
    int file_path(int64_t id, std::wstring* out) const override
    {
        const auto it = live_paths.find(id);
        if (it == live_paths.end())
            return -1;
        out->append(it->second);
        return 0;
    }

    std::vector<std::pair<int64_t, QString>> recovered;
    std::set<int64_t> failing;
    std::set<int64_t> damaged;
    std::map<int64_t, std::wstring> live_paths;
    // When set, each recover_file waits on it first, so a test can hold an export mid-run. Null
    // means no waiting.
    QSemaphore* hold = nullptr;

protected:
    // Does nothing, so starting this engine scans nothing.
    void run() override {}
};

using scripted_engine = scripted<recovery_base_c>;
using scripted_ntfs = scripted<ntfs_recovery_c>;

recovery_item_s row(const QString& name, int64_t id, uint32_t attributes = 0)
{
    recovery_item_s item;
    item.name = name;
    item.id = id;
    item.attributes = attributes;
    return item;
}

std::string text_of(const QString& path)
{
    const std::vector<uint8_t> bytes = read_file(path.toStdString());
    return std::string(bytes.begin(), bytes.end());
}

QDir folder_of(const scratch_dir& dir)
{
    return QDir(QString::fromStdString(dir.path().string()));
}

// Everything in the folder, hidden entries and links included.
QStringList entries_of(const QDir& folder)
{
    // Hidden and system entries and links are included, so a leftover temporary file or a stray
    // link would show. "." and ".." are left out.
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(export_item, writes_through_the_engine_or_copies_a_live_ntfs_file)
{
    scratch_dir dir;
    const QDir folder = folder_of(dir);
    const std::string live = dir.file("live-source");
    test_support::make_sparse_file(live, 0);
    test_support::write_bytes(live, 0, {'l', 'i', 'v', 'e'});

    enum class engine_of { plain, ntfs, none };
    struct dispatch {
        const char* what;
        engine_of kind;
        uint32_t attributes;
        int64_t id;
        int result;
        bool engine_writes;
        std::string content; // of the destination; empty: none
    };
    // Ids 20 and 22 have live paths set below. Id 21 has none, and id 7 is used only with the
    // plain engine and with no engine.
    const dispatch cases[] = {
        {"fat or raw", engine_of::plain, 0, 7, 0, true, "content 7"},
        {"a plain engine copies no live file", engine_of::plain, 0, 20, 0, true, "content 20"},
        {"deleted ntfs file", engine_of::ntfs, ntscan::entry_deleted, 12, 0, true, "content 12"},
        {"live ntfs file", engine_of::ntfs, 0, 20, 0, false, "live"},
        {"live ntfs file with no path", engine_of::ntfs, 0, 21, -1, false, ""},
        {"live ntfs file on an image volume", engine_of::ntfs, 0, 22, -1, false, ""},
        {"no engine", engine_of::none, 0, 7, -1, false, ""},
    };
    for (const dispatch& c : cases) {
        SCOPED_TRACE(c.what);
        scripted_engine plain;
        scripted_ntfs ntfs;
        recovery_stop_c none;
        // Both engines know live paths, so the "plain" case with id 20 shows that only the NTFS
        // engine copies them. Path 22 is written as a path inside a disk image.
        for (auto* live_paths : {&plain.live_paths, &ntfs.live_paths}) {
            (*live_paths)[20] = std::filesystem::path(live).wstring();
            (*live_paths)[22] = L"/tmp/disk.img#1\\Documents\\a.txt";
        }
        // The "none" case uses a recovery_stop_c through its recovery_base_c base. It must return
        // -1 and write nothing.
        recovery_base_c& engine = c.kind == engine_of::plain  ? static_cast<recovery_base_c&>(plain)
                                  : c.kind == engine_of::ntfs ? static_cast<recovery_base_c&>(ntfs)
                                                              : none;
        // In the "none" case the plain engine's record is checked, and it must stay empty.
        const auto& recovered = c.kind == engine_of::ntfs ? ntfs.recovered : plain.recovered;
        const QString destination = folder.filePath("out.txt");
        // Clears any destination left by the previous case, so existence below reflects this case
        // alone.
        QFile::remove(destination);

        EXPECT_EQ(export_item(engine, folder, row("out.txt", c.id, c.attributes)), c.result);
        ASSERT_EQ(recovered.size(), c.engine_writes ? 1u : 0u);
        if (c.engine_writes) {
            // Into a name of its own beside the destination, given it when complete.
            EXPECT_EQ(recovered[0].first, c.id);
            EXPECT_EQ(QFileInfo(recovered[0].second).absolutePath(), folder.absolutePath());
            EXPECT_NE(recovered[0].second, destination);
            EXPECT_FALSE(QFileInfo::exists(recovered[0].second));
        }
        // An empty `content` means the destination must not exist after the call.
        EXPECT_EQ(QFileInfo::exists(destination), !c.content.empty());
        if (!c.content.empty()) {
            EXPECT_EQ(text_of(destination), c.content);
        }
    }
}

TEST(export_item, names_never_leave_the_folder)
{
    scratch_dir dir;
    const QDir folder(QString::fromStdString(dir.file("dest")));
    ASSERT_TRUE(folder.mkpath("."));
    // The list includes parent references, separators of both kinds, an absolute path, a control
    // character and an empty name. Each must still become a file directly inside `folder`.
    for (const char* name : {"../escape", "..", ".", "a/b", "a\\b", "/etc/passwd", "bad\x01name", ""}) {
        SCOPED_TRACE(name);
        scripted_engine engine;
        QString path;
        EXPECT_EQ(export_item(engine, folder, row(QString::fromLatin1(name), 1), &path), 0);
        const QFileInfo written(path);
        EXPECT_EQ(written.absolutePath(), folder.absolutePath());
        EXPECT_TRUE(written.isFile());
    }
    // "../escape" or "/etc/passwd" written through would land beside "dest" in the scratch folder.
    // That folder holding no files shows nothing got out.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files).size(), 0);
}

// What the folder already holds is never replaced nor written through: the
// new file takes the first free numbered name.
TEST(export_item, never_replaces_nor_follows_what_the_folder_holds)
{
    scratch_dir dir;
    const QDir folder(QString::fromStdString(dir.file("dest")));
    ASSERT_TRUE(folder.mkpath("."));
    const QString outside = QString::fromStdString(dir.file("outside"));
    const QString missing = QString::fromStdString(dir.file("missing"));
    // Two files that must keep their text: one outside the folder, which a link points at, and
    // "#.TXT" inside it.
    for (const auto& [path, text] : {std::pair{outside, "keep"}, std::pair{folder.filePath("#.TXT"), "old"}}) {
        test_support::make_sparse_file(path.toStdString(), 0);
        test_support::write_bytes(path.toStdString(), 0, std::vector<uint8_t>(text, text + std::strlen(text)));
    }
    ASSERT_TRUE(QFile::link(outside, folder.filePath("LINK.TXT")));
    // A link to a file that does not exist: writing through it would create `missing`.
    ASSERT_TRUE(QFile::link(missing, folder.filePath("DANGLING.TXT")));
    ASSERT_TRUE(folder.mkdir("DIR.TXT"));
    // A folder named "README (2)" makes the second README skip to "(3)". The first README is free
    // and keeps its name.
    ASSERT_TRUE(folder.mkdir("README (2)"));

    const struct {
        QString name, written;
    } cases[] = {
        {"#.TXT", "# (2).TXT"},
        {"#.TXT", "# (3).TXT"}, // a second row of the same name
        {"LINK.TXT", "LINK (2).TXT"},
        {"DANGLING.TXT", "DANGLING (2).TXT"},
        {"DIR.TXT", "DIR (2).TXT"},
        {"README", "README"},
        {"README", "README (3)"},
        {".profile", ".profile"},
        {".profile", ".profile (2)"},
    };
    // A snapshot before any export. Each written name is added to it, so the final comparison also
    // proves no temporary name is left behind.
    QStringList expected_entries = entries_of(folder);
    scripted_engine engine;
    int64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString path;
        ASSERT_EQ(export_item(engine, folder, row(c.name, ++id), &path), 0);
        // The number goes before the extension ("# (2).TXT"), but after the whole of a name that
        // starts with a dot (".profile (2)").
        EXPECT_EQ(path, folder.filePath(c.written));
        EXPECT_EQ(text_of(path), "content " + std::to_string(id));
        expected_entries << c.written;
    }
    EXPECT_EQ(text_of(folder.filePath("#.TXT")), "old");
    EXPECT_EQ(text_of(outside), "keep");
    // The dangling link was not followed, so its target was never created.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QFileInfo(folder.filePath("LINK.TXT")).isSymLink());
    EXPECT_TRUE(QFileInfo(folder.filePath("DIR.TXT")).isDir());
    expected_entries.sort();
    EXPECT_EQ(entries_of(folder), expected_entries) << "no temporary file is left";
}

// A file that cannot be written whole leaves nothing behind.
TEST(export_item, a_failed_file_leaves_nothing)
{
    scratch_dir dir;
    const QDir folder(QString::fromStdString(dir.file("dest")));
    ASSERT_TRUE(folder.mkpath("."));
    const std::string live = dir.file("live");
    // A 65536-byte live file, copied under a 4096-byte file size limit below, so the copy fails
    // partway.
    test_support::make_sparse_file(live, 65536);

    scripted_engine engine;
    engine.failing = {2};
    scripted_ntfs ntfs;
    ntfs.live_paths[3] = std::filesystem::path(live).wstring();
    EXPECT_EQ(export_item(engine, folder, row("partial.txt", 2)), -1);
    {
        const test_support::file_size_limit full_disk(4096);
        EXPECT_EQ(export_item(ntfs, folder, row("live.txt", 3)), -1);
    }
    EXPECT_EQ(entries_of(folder), QStringList());

    if (geteuid() != 0) { // root writes into a read-only folder all the same
        // Owner read and search only, so no file can be created in the folder.
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_EQ(export_item(engine, folder, row("one.txt", 1)), -1);
        // Gives write back so the folder's entries can be removed afterwards.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(entries_of(folder), QStringList());
    }
}

TEST(copy_file, copies_every_byte)
{
    scratch_dir dir;
    for (const size_t size : {size_t(0), size_t(1), size_t(131072), size_t(300001)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> content(size);
        for (size_t i = 0; i < size; ++i)
            content[i] = uint8_t(i * 7 + i / 131072);
        const std::string source = dir.file("source");
        const std::string destination = dir.file("copy");
        test_support::make_sparse_file(source, 0);
        test_support::write_bytes(source, 0, content);
        ASSERT_EQ(copy_file(std::filesystem::path(source).wstring(),
                            std::filesystem::path(destination).wstring()),
                  0);
        EXPECT_EQ(read_file(destination), content);
    }
}

TEST(copy_file, reports_every_failure)
{
    scratch_dir dir;
    const std::string source = dir.file("source");
    test_support::make_sparse_file(source, 0);
    test_support::write_bytes(source, 0, {'k', 'e', 'e', 'p'});
    const std::string other = dir.file("other");
    struct failure {
        const char* what;
        std::string from, to;
        bool needs_device;
    };
    const failure cases[] = {
        {"missing source", dir.file("missing"), other, false},
        {"source is a folder", dir.path().string(), other, false},
        {"destination cannot be created", source, dir.file("no/folder/x"), false},
        {"destination is the source", source, dir.path().string() + "/./source", false},
        {"read failure", "/proc/self/mem", other, true},
        {"write failure", source, "/dev/full", true},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.what);
        // Device cases run only where the device exists: the source for the read failure and the
        // destination for the write failure.
        if (c.needs_device && !std::filesystem::exists(c.from == source ? c.to : c.from))
            continue;
        // Removes `other` before each case, so its existence afterwards comes from this case
        // alone.
        std::filesystem::remove(other);
        EXPECT_EQ(copy_file(std::filesystem::path(c.from).wstring(),
                            std::filesystem::path(c.to).wstring()),
                  -1);
        // Except for the read failure, a failed copy into `other` must leave no file there.
        if (c.to == other && c.what != std::string("read failure")) {
            EXPECT_FALSE(std::filesystem::exists(other));
        }
    }
    // The source keeps its bytes, even when the destination was the same file under another
    // spelling.
    EXPECT_EQ(read_file(source), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST(recovery_file_export, writes_its_own_copy_of_the_files_into_their_folders_and_counts_failures)
{
    scratch_dir dir;
    const QDir folder = folder_of(dir);
    scripted_engine engine;
    engine.failing = {2};
    engine.damaged = {3};
    // Four empty records. The "bin" group holds records 1 and 2, so the tree has two folders.
    const std::vector<raw_file_s> records(4);
    result_tree tree = result_tree::of_carved(records, {{"bin", {1, 2}}}, {}, carved_layout::by_type);
    ASSERT_EQ(tree.folders().size(), 2u); // "/" and "bin"
    // The first number of each chosen file is its folder index: "one" and "two" go into bin (1),
    // and "three" goes into the top folder (0).
    std::vector<chosen_file> files = {{1, row("one", 1)}, {1, row("two", 2)}, {0, row("three", 3)}};

    recovery_file_c exporter;
    std::vector<std::tuple<QString, int, int, QStringList>> reports;
    QObject::connect(&exporter, &recovery_file_c::exported,
                     [&](const QString& path, int written, int failed, const QStringList& damaged) {
                         reports.push_back({path, written, failed, damaged});
    });
    ASSERT_TRUE(exporter.start_export(folder, files, tree, engine));
    files.clear(); // the page rebuilding its views meanwhile
    tree = {};
    ASSERT_TRUE(exporter.wait(10000));

    // The engine is called in the order of the list: 1, 2, 3.
    ASSERT_EQ(engine.recovered.size(), 3u);
    EXPECT_EQ(engine.recovered[0].first, 1);
    EXPECT_EQ(engine.recovered[1].first, 2);
    EXPECT_EQ(engine.recovered[2].first, 3);
    EXPECT_EQ(text_of(folder.filePath("bin/one")), "content 1");
    EXPECT_EQ(text_of(folder.filePath("three")), "content 3");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("bin/two")));
    // One report: two files written, one and three, with three counted as written though it is
    // listed as damaged. One failed, two, which left nothing at bin/two.
    EXPECT_EQ(reports, (std::vector<std::tuple<QString, int, int, QStringList>>{{folder.path(), 2, 1, {"/three"}}}));
}

TEST(recovery_file_export, a_press_while_running_starts_nothing)
{
    scratch_dir dir;
    QSemaphore hold;
    scripted_engine engine;
    // The first recover_file blocks on `hold`, so the export is still running when the second
    // start_export is called.
    engine.hold = &hold;
    const std::vector<chosen_file> files = {{0, row("one", 1)}};
    const std::vector<raw_file_s> records(2);
    const result_tree tree = result_tree::of_carved(records, {{"bin", {1}}}, {}, carved_layout::by_type);

    recovery_file_c exporter;
    ASSERT_TRUE(exporter.start_export(folder_of(dir), files, tree, engine));
    // The second start is refused while the first runs, and it queues nothing: the engine sees a
    // single call.
    EXPECT_FALSE(exporter.start_export(folder_of(dir), files, tree, engine));
    hold.release();
    ASSERT_TRUE(exporter.wait(10000));
    EXPECT_EQ(engine.recovered.size(), 1u);
}

} // namespace
