#include "cli_runner.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

using test_support::scratch_dir;

namespace {

// The demo's recovery disk: volume 1 FAT32, 2 NTFS (sample with deletions),
// 3 no file system with carvable files. Made once for the whole suite.
struct recovery_disk : ::testing::Test {
    static inline std::unique_ptr<scratch_dir> dir;
    static inline std::string image;
    static inline std::string missing_tool;

    static void SetUpTestSuite()
    {
        missing_tool = test_support::missing_program({"mkfs.fat", "mcopy", "sfdisk", "convert", "python3", "fls", "icat"});
        if (!missing_tool.empty())
            return;
        dir = std::make_unique<scratch_dir>();
        image = dir->file("volumes.img");
        if (test_support::run(std::string(ZORVANE_DEMO_VOLUMES_TOOL) + " '" + image + "' '" +
                              ZORVANE_TEST_DATA + "/ntfs-lastaccess.raw.gz' >/dev/null") != 0)
            image.clear();
    }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override
    {
        if (!missing_tool.empty())
            return test_support::skip_missing(missing_tool);
        ASSERT_FALSE(image.empty()) << "the demo's recovery disk could not be made";
        before = test_support::read_file(image);
    }
    void TearDown() override
    {
        if (!image.empty()) {
            EXPECT_TRUE(test_support::read_file(image) == before) << "the scanned disk changed";
        }
    }

    cli_result cli(const QStringList& arguments) const { return run_cli(arguments, {image}); }

    // Contents of the files The Sleuth Kit lists as deleted on the volume at `sector`.
    std::vector<std::string> deleted_contents(uint64_t sector) const
    {
        std::vector<std::string> contents;
        std::set<std::string> inodes; // a file may be listed under two paths
        std::istringstream listing(test_support::output_of(
            "fls -r -d -F -o " + std::to_string(sector) + " '" + image + "'"));
        std::string line;
        while (std::getline(listing, line)) {
            const size_t star = line.find("* ");
            const size_t colon = line.find(':');
            if (star == std::string::npos || colon == std::string::npos)
                continue;
            std::string inode = line.substr(star + 2, colon - star - 2);
            inode = inode.substr(0, inode.find('-'));
            if (inodes.insert(inode).second)
                contents.push_back(test_support::output_of("icat -o " + std::to_string(sector) + " '" +
                                                           image + "' " + inode));
        }
        std::sort(contents.begin(), contents.end());
        return contents;
    }

    std::vector<uint8_t> before;
};

std::vector<std::string> folder_paths(const QJsonObject& scan)
{
    std::vector<std::string> paths;
    for (const QJsonValue& f : scan["folders"].toArray())
        paths.push_back(f["path"].toString().toStdString());
    return paths;
}

std::vector<std::string> file_names(const QJsonObject& scan)
{
    std::vector<std::string> names;
    for (const QJsonValue& f : scan["folders"].toArray())
        for (const QJsonValue& row : f["files"].toArray())
            names.push_back(f["path"].toString().toStdString() + " " + row["name"].toString().toStdString());
    return names;
}

std::string content_of(const std::filesystem::path& file)
{
    const auto bytes = test_support::read_file(file.string());
    return std::string(bytes.begin(), bytes.end());
}

// The contents of the files in `folder` and its folders.
std::vector<std::string> folder_contents(const std::string& folder)
{
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            contents.push_back(content_of(entry.path()));
    std::sort(contents.begin(), contents.end());
    return contents;
}

} // namespace

TEST_F(recovery_disk, fat_scan_lists_deleted_files_under_their_folders)
{
    const cli_result r = cli({"scan", "1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QJsonObject scan = r.json().object();
    EXPECT_EQ(scan["engine"].toString(), "fat");
    EXPECT_EQ(scan["stop_code"].toInt(), 0);
    // Depth first: every folder comes after its parent; siblings follow the
    // engine's hash, whose order changes from run to run.
    std::vector<std::string> paths = folder_paths(scan);
    for (size_t i = 1; i < paths.size(); ++i) {
        const std::string parent = paths[i].substr(0, std::max<size_t>(paths[i].rfind('/'), 1));
        EXPECT_NE(std::find(paths.begin(), paths.begin() + long(i), parent), paths.begin() + long(i)) << paths[i];
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/Documents", "/Documents/Reports", "/Documents/Reports/2025",
                                               "/Photos", "/Photos/Holiday", "/Photos/Holiday/Beach"}));
    // Deleted folders keep their long names; the files have short names only,
    // whose first character the deletion mark took.
    std::vector<std::string> names = file_names(scan);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                                    "/Documents #etter.txt", "/Documents/Reports/2025 #eport.txt",
                                    "/Photos #con.gif", "/Photos/Holiday #unset.jpg",
                                    "/Photos/Holiday/Beach #each.png"}));
}

// mtools gives a freed FAT12 cluster to the next file: the deleted file's row
// stays, saying its content was overwritten.
TEST(fat_scan, a_file_whose_start_cluster_was_reused_is_listed_as_overwritten)
{
    if (const std::string tool = test_support::missing_program({"mkfs.fat", "mcopy"}); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    const std::string image = dir.file("fat.img"), content = dir.file("content");
    auto mtools = [&](const std::string& tool, const std::string& arguments) {
        return test_support::run("MTOOLS_SKIP_CHECK=1 " + tool + " -i '" + image + "' " + arguments);
    };
    ASSERT_EQ(test_support::run("mkfs.fat -C -F 12 '" + image + "' 1024 >/dev/null"), 0);
    test_support::make_sparse_file(content, 0);
    test_support::write_bytes(content, 0, {'d', 'a', 't', 'a'});
    const std::string from = "'" + content + "' ";
    // The new file goes into a folder, so its entry does not take the old one's place.
    ASSERT_EQ(mtools("mmd", "::/SUB") + mtools("mcopy", from + "::/OLD.TXT") +
                  mtools("mcopy", from + "::/KEPT.TXT") + mtools("mdel", "::/OLD.TXT ::/KEPT.TXT") +
                  mtools("mcopy", from + "::/SUB/NEW.TXT"),
              0);
    const cli_result r = run_cli({"scan", "1", "--json"}, {image});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    std::map<std::string, bool> overwritten;
    for (const QJsonValue& f : r.json()["folders"].toArray())
        for (const QJsonValue& row : f["files"].toArray())
            overwritten[row["name"].toString().toStdString()] = row["overwritten"].toBool();
    EXPECT_EQ(overwritten, (std::map<std::string, bool>{{"#LD.TXT", true}, {"#EPT.TXT", false}}));
}

// Whole folders of real files deleted on a FAT32 of 512-byte clusters, one
// written by mtools at once (all files first, the folder's clusters after
// them), one file by file (the folder growing between them): every file
// comes back under its folder, with its name and byte for byte, although
// the FAT no longer says where either folder went on.
TEST(fat_scan, deleted_folders_come_back_whole_however_they_were_written)
{
    if (const std::string tool = test_support::missing_program({"mkfs.fat", "mcopy", "mdeltree"}); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    const std::string image = dir.file("fat.img"), files = dir.file("files");
    std::filesystem::create_directory(files);
    std::map<std::string, std::vector<uint8_t>> originals;
    for (const auto& doc : std::filesystem::directory_iterator("/usr/share/doc")) {
        const std::filesystem::path copyright = doc.path() / "copyright";
        if (originals.size() == 120 || !std::filesystem::is_regular_file(copyright))
            continue;
        const std::string name = doc.path().filename().string() + ".txt";
        std::filesystem::copy_file(copyright, files + "/" + name);
        originals[name] = test_support::read_file(copyright.string());
    }
    ASSERT_GE(originals.size(), 40u) << "too few packages' files";
    const std::string m = "MTOOLS_SKIP_CHECK=1 ", i = " -i '" + image + "' ";
    std::string one_by_one;
    for (const auto& [name, content] : originals)
        one_by_one += " && " + m + "mcopy" + i + "'" + files + "/" + name + "' ::/BYONE/";
    ASSERT_EQ(test_support::run("mkfs.fat -C -F 32 -s 1 '" + image + "' 65536 >/dev/null && " + m + "mcopy -s" + i +
                                "'" + files + "' ::/ATONCE && " + m + "mmd" + i + "::/BYONE" + one_by_one + " && " +
                                m + "mdeltree" + i + "::/ATONCE ::/BYONE"),
              0);

    const cli_result scanned = run_cli({"scan", "1", "--json"}, {image});
    ASSERT_EQ(scanned.status, 0) << scanned.err.constData();
    const std::filesystem::path out = dir.file("out");
    const cli_result recovered = run_cli({"recover", "1", "--all", "--to", QString::fromStdString(out.string())}, {image});
    ASSERT_EQ(recovered.status, 0) << recovered.err.constData();
    // A name that fits 8.3 has no long name: the deletion took its first
    // letter, as the listing shows with '#'.
    std::multiset<std::vector<uint8_t>> contents;
    for (const auto& [name, content] : originals)
        contents.insert(content);
    for (const char* folder : {"#TONCE", "#YONE"}) {
        std::multiset<std::vector<uint8_t>> found;
        for (const auto& file : std::filesystem::directory_iterator(out / folder)) {
            const std::string name = file.path().filename().string();
            const std::vector<uint8_t> content = test_support::read_file(file.path().string());
            found.insert(content);
            if (name[0] != '#')
                EXPECT_TRUE(content == originals[name]) << folder << "/" << name << " is not that file";
        }
        EXPECT_EQ(found.size(), originals.size()) << folder;
        EXPECT_TRUE(found == contents) << folder << ": a file is missing or not byte for byte";
    }
}

TEST_F(recovery_disk, recovered_files_match_what_the_sleuth_kit_reads)
{
    for (const auto& [volume, sector] : {std::pair{"1", 2048}, std::pair{"2", 133120}}) {
        scratch_dir out;
        const cli_result r = cli({"recover", volume, "--all", "--to", QString::fromStdString(out.path().string())});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_EQ(folder_contents(out.path().string()), deleted_contents(sector)) << "volume " << volume;
    }
}

// Each file goes into its folder of the results, with the modification
// time the listing shows.
TEST_F(recovery_disk, recovered_files_keep_their_folders_and_times)
{
    for (const char* volume : {"1", "2"}) {
        SCOPED_TRACE(volume);
        const cli_result listing = cli({"scan", volume, "--json"});
        ASSERT_EQ(listing.status, 0) << listing.err.constData();
        scratch_dir out;
        const cli_result r = cli({"recover", volume, "--all", "--to", QString::fromStdString(out.path().string())});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        int files = 0;
        for (const QJsonValue& f : listing.json()["folders"].toArray()) {
            for (const QJsonValue& row : f["files"].toArray()) {
                const std::filesystem::path path =
                    out.path() / (f["path"].toString() + '/' + row["name"].toString()).mid(1).toStdString();
                ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
                struct stat st {};
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mtim.tv_sec, row["date1"].toInteger()) << path;
                ++files;
            }
        }
        EXPECT_GT(files, 0);
    }
}

TEST_F(recovery_disk, ntfs_scan_shows_deleted_folders_and_files_by_record)
{
    const cli_result r = cli({"scan", "2", "--json"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QJsonObject scan = r.json().object();
    EXPECT_EQ(scan["engine"].toString(), "ntfs");
    // Folders come in the order of the engine's hash.
    std::vector<std::string> names = file_names(scan);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                                    "/$RECYCLE.BIN/S-1-5-21-2341207468-2645333676-3461800803-1001 desktop.ini",
                                    "/test 1.txt"}));
    for (const QJsonValue& f : scan["folders"].toArray())
        for (const QJsonValue& row : f["files"].toArray())
        {
            // Deleted rows say how much of them the volume still leaves free.
            const int share = row.toObject().value("recoverable").toInt(-1);
            EXPECT_GE(share, 0);
            EXPECT_LE(share, 100);
        }
}

TEST_F(recovery_disk, a_deep_scan_is_saved_loaded_and_recovered_from)
{
    scratch_dir out;
    const QString sav = QString::fromStdString(out.file("scan.sav"));
    const cli_result scan = cli({"scan", "3", "--deep", "--json", "--save", sav});
    ASSERT_EQ(scan.status, 0) << scan.err.constData();
    EXPECT_EQ(scan.json()["engine"].toString(), "raw");
    EXPECT_EQ(std::filesystem::file_size(sav.toStdString()), 256u + 5 * 32);

    const cli_result loaded = cli({"load", sav, "--json"});
    ASSERT_EQ(loaded.status, 0) << loaded.err.constData();
    EXPECT_EQ(loaded.json()["folders"], scan.json()["folders"]);
    auto names = file_names(loaded.json().object());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"/bmp 00000003.bmp", "/gif 00000002.gif", "/jpg 00000001.jpg",
                                               "/png 00000000.png", "/zip 00000004.zip"}));

    const std::string to = out.file("files");
    const cli_result recovered = cli({"recover", "--from", sav, "--to", QString::fromStdString(to), "--id", "0",
                                      "--id", "2"});
    ASSERT_EQ(recovered.status, 0) << recovered.err.constData();
    // The carved picture and icon are the ones deleted from the FAT volume.
    std::vector<std::string> fat_deleted = deleted_contents(2048);
    for (const std::string& carved : folder_contents(to))
        EXPECT_NE(std::find(fat_deleted.begin(), fat_deleted.end(), carved), fat_deleted.end());
    EXPECT_EQ(folder_contents(to).size(), 2u);
}

TEST_F(recovery_disk, a_deep_scan_narrowed_to_some_types_or_to_free_space)
{
    const cli_result pictures = cli({"scan", "3", "--deep", "--types", "png", "--json"});
    ASSERT_EQ(pictures.status, 0) << pictures.err.constData();
    EXPECT_EQ(file_names(pictures.json().object()), (std::vector<std::string>{"/png 00000000.png"}));

    // The FAT volume holds a live bitmap besides the deleted pictures, which
    // a scan of its free clusters alone leaves out.
    const cli_result whole = cli({"scan", "1", "--deep", "--json"});
    ASSERT_EQ(whole.status, 0) << whole.err.constData();
    EXPECT_EQ(file_names(whole.json().object()).size(), 4u);
    scratch_dir out;
    const cli_result free = cli({"recover", "1", "--deep", "--free-space", "--all", "--to",
                                 QString::fromStdString(out.path().string())});
    ASSERT_EQ(free.status, 0) << free.err.constData();
    const std::vector<std::string> fat_deleted = deleted_contents(2048);
    const std::vector<std::string> carved = folder_contents(out.path().string());
    EXPECT_EQ(carved.size(), 3u);
    for (const std::string& content : carved)
        EXPECT_NE(std::find(fat_deleted.begin(), fat_deleted.end(), content), fat_deleted.end());

    const cli_result unknown = cli({"scan", "3", "--deep", "--types", "png,pgn"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("pgn")) << unknown.err.constData();
    EXPECT_TRUE(unknown.err.contains("jpg,png,gif")) << unknown.err.constData(); // the known ones
}

TEST_F(recovery_disk, refusals_say_why)
{
    scratch_dir out;
    const std::string junk = out.file("junk.sav");
    test_support::make_sparse_file(junk, 300);
    struct row {
        QStringList arguments;
        int status;
    };
    const row rows[] = {
        {{"scan", "3"}, 1},                  // no file system: only a deep scan fits
        {{"scan", "1", "--save", "x.sav"}, 2}, // only deep-scan results are saved
        {{"scan", "9"}, 1},
        {{"recover", "1", "--all"}, 2},      // no --to
        {{"recover", "1", "--to", "d"}, 2},  // neither --all nor --id
        {{"recover", "1", "--to", QString::fromStdString(out.file("d")), "--id", "424242"}, 1},
        {{"load", QString::fromStdString(junk)}, 1},
        {{"load", QString::fromStdString(out.file("missing.sav"))}, 1},
        {{"scan", "1", "--types", "png"}, 2},           // narrows a deep scan only
        {{"scan", "3", "--deep", "--types", ","}, 2},   // no type named
        {{"scan", "3", "--deep", "--free-space"}, 1},   // no file system to tell what is free
    };
    for (const row& r : rows) {
        const cli_result result = cli(r.arguments);
        EXPECT_EQ(result.status, r.status) << r.arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty()) << r.arguments.join(' ').toStdString();
    }
}

TEST_F(recovery_disk, volumes_lists_each_partition_with_its_file_system)
{
    const cli_result r = cli({"volumes", "--json"});
    ASSERT_EQ(r.status, 0);
    const QJsonArray volumes = r.json().array();
    ASSERT_EQ(volumes.size(), 3);
    const char* systems[] = {"FAT32", "NTFS", ""};
    const char* labels[] = {"PHOTOS", "Last access", ""};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(volumes[i]["file_system"].toString(), systems[i]);
        EXPECT_EQ(volumes[i]["label"].toString(), labels[i]);
        EXPECT_EQ(volumes[i]["partition_number"].toInt(), i + 1);
        EXPECT_EQ(volumes[i]["mount_path"].toString(), QString::fromStdString(image) + "#" + QString::number(i + 1));
    }
    // Without a file system nothing tells its free space, yet it has a size.
    EXPECT_EQ(volumes[2]["total_bytes"].toInteger(), 0);
    EXPECT_EQ(volumes[2]["partition_bytes"].toInteger(), 8 << 20);
    const QString row = cli({"volumes"}).out.split(u'\n').value(3);
    // Its size, and no free space made up.
    EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral(" 8\\.00M +- "))) && row.startsWith(u'3'))
        << row.toStdString();
}

// A Linux file system is named with its label, and no engine lists its
// deleted files: only the deep scan is offered, and it runs.
TEST(linux_file_system, is_named_and_offered_the_deep_scan_only)
{
    if (!test_support::have_program("mkfs.ext4"))
        return test_support::skip_missing("mkfs.ext4");
    scratch_dir dir;
    const std::string image = dir.file("ext4.img");
    ASSERT_EQ(test_support::run("mkfs.ext4 -q -L linuxdata '" + image + "' 4M"), 0);
    const cli_result listed = run_cli({"volumes", "--json"}, {image});
    ASSERT_EQ(listed.status, 0);
    ASSERT_EQ(listed.json().array().size(), 1);
    const QJsonObject volume = listed.json().array().first().toObject();
    EXPECT_EQ(volume["file_system"].toString(), "ext4");
    EXPECT_EQ(volume["label"].toString(), "linuxdata");

    const cli_result scanned = run_cli({"scan", "1"}, {image});
    EXPECT_EQ(scanned.status, 1);
    EXPECT_EQ(scanned.err, "zorvane-cli: " + QString::fromStdString(image) +
                               "#1 holds ext4: no file-system scan fits; try --deep\n");
    EXPECT_EQ(run_cli({"scan", "1", "--deep", "--quiet"}, {image}).status, 0);
}

namespace {

// A FAT16 volume whose deleted files share the short name "#.TXT": two in
// "/" and one in the live folder "/SUB", beside an 8 KiB "#IG.TXT" (once
// "BIG.TXT": the deleted mark and the next byte read as one GBK character).
struct same_names_disk : ::testing::Test {
    static inline std::unique_ptr<scratch_dir> dir;
    static inline std::string image;
    static inline std::string missing_tool;

    static void SetUpTestSuite()
    {
        missing_tool = test_support::missing_program({"mkfs.fat", "mcopy", "mdel", "mmd"});
        if (!missing_tool.empty())
            return;
        dir = std::make_unique<scratch_dir>();
        image = dir->file("same-names.img");
        const std::string work = dir->path().string();
        const std::string make =
            "cd '" + work + "' && export MTOOLS_SKIP_CHECK=1 && printf alpha >a && printf beta >b && "
            "printf gamma >c && head -c 8192 /dev/zero | tr '\\0' x >big && truncate -s 16M '" + image +
            "' && mkfs.fat -F 16 '" + image + "' >/dev/null && m() { \"$@\" -i '" + image + "'; } && "
            "m mmd ::/SUB && m mcopy a ::/A.TXT && m mcopy b ::/B.TXT && m mcopy c ::/SUB/C.TXT && "
            "m mcopy big ::/SUB/BIG.TXT && m mdel ::/A.TXT ::/B.TXT ::/SUB/C.TXT ::/SUB/BIG.TXT";
        if (test_support::run(make) != 0)
            image.clear();
    }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override
    {
        if (!missing_tool.empty())
            return test_support::skip_missing(missing_tool);
        ASSERT_FALSE(image.empty()) << "the volume could not be made";
    }
};

// What a folder holds once written: each name (a link as "name -> target")
// and, apart, each file's folder with its content, as the engine's order
// decides which of two same names gets the number.
struct written_tree {
    std::vector<std::string> names;
    std::vector<std::string> contents;
    bool operator==(const written_tree&) const = default;
};

written_tree written_under(const std::string& folder)
{
    namespace fs = std::filesystem;
    written_tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path name = entry.path().lexically_relative(folder);
        if (entry.is_symlink()) {
            tree.names.push_back(name.string() + " -> " + fs::read_symlink(entry.path()).filename().string());
        } else if (entry.is_regular_file()) {
            tree.names.push_back(name.string());
            const std::string content = content_of(entry.path());
            tree.contents.push_back(name.parent_path().string() + ":" + content.substr(0, 5));
        }
    }
    std::sort(tree.names.begin(), tree.names.end());
    std::sort(tree.contents.begin(), tree.contents.end());
    return tree;
}

std::ostream& operator<<(std::ostream& out, const written_tree& tree)
{
    for (const std::string& name : tree.names)
        out << name << "; ";
    out << "| ";
    for (const std::string& content : tree.contents)
        out << content << "; ";
    return out;
}

} // namespace

// Same names never replace each other nor what --to holds; the folders of
// the scan come back under --to unless --flat; links planted in --to are
// never followed; a file that cannot be written is named and fails the run.
TEST_F(same_names_disk, recover_numbers_same_names_and_names_its_failures)
{
    struct row {
        const char* what;
        QStringList options;
        bool planted;          // --to holds "#.TXT" and "SUB" as links out of it
        uint64_t size_limit;   // 0: none; else no file may grow past it
        int status;
        written_tree written;
        QStringList failed;    // the summary's list
    };
    const row rows[] = {
        {"tree", {}, false, 0, 0,
         {{"# (2).TXT", "#.TXT", "SUB/#.TXT", "SUB/#IG.TXT"}, {":alpha", ":beta", "SUB:gamma", "SUB:xxxxx"}}, {}},
        {"flat", {"--flat"}, false, 0, 0,
         {{"# (2).TXT", "# (3).TXT", "#.TXT", "#IG.TXT"}, {":alpha", ":beta", ":gamma", ":xxxxx"}}, {}},
        {"planted links", {}, true, 0, 0,
         {{"# (2).TXT", "# (3).TXT", "#.TXT -> keep.txt", "SUB (2)/#.TXT", "SUB (2)/#IG.TXT", "SUB -> elsewhere"},
          {":alpha", ":beta", "SUB (2):gamma", "SUB (2):xxxxx"}}, {}},
        {"a full disk", {"--flat"}, false, 4096, 3,
         {{"# (2).TXT", "# (3).TXT", "#.TXT"}, {":alpha", ":beta", ":gamma"}}, {"  /SUB/#IG.TXT (id 6)"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir out;
        const std::string to = out.file("to");
        const std::string elsewhere = out.file("elsewhere");
        std::filesystem::create_directories(to);
        std::filesystem::create_directories(elsewhere);
        test_support::make_sparse_file(elsewhere + "/keep.txt", 0);
        if (r.planted) {
            std::filesystem::create_symlink(elsewhere + "/keep.txt", to + "/#.TXT");
            std::filesystem::create_directory_symlink(elsewhere, to + "/SUB");
        }
        cli_result result;
        {
            std::unique_ptr<test_support::file_size_limit> full_disk;
            if (r.size_limit)
                full_disk = std::make_unique<test_support::file_size_limit>(r.size_limit);
            result = run_cli({QStringList{"recover", "1", "--all", "--to", QString::fromStdString(to)} + r.options},
                             {image});
        }
        EXPECT_EQ(result.status, r.status) << result.err.constData();
        EXPECT_EQ(written_under(to), r.written);
        EXPECT_EQ(written_under(elsewhere), (written_tree{{"keep.txt"}, {":"}})) << "written outside --to";
        const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
        const qsizetype listed = lines.indexOf("not recovered:");
        EXPECT_EQ(listed < 0 ? QStringList() : lines.mid(listed + 1), r.failed);
    }
}

// An image named where a VOLUME is taken is the run's one disk, whatever
// ZORVANE_DISKS says: IMAGE#N is its partition N, IMAGE alone its one volume.
TEST_F(recovery_disk, an_image_path_stands_for_a_volume)
{
    const QString path = QString::fromStdString(image);
    const cli_result by_number = cli({"scan", "1", "--json"});
    ASSERT_EQ(by_number.status, 0) << by_number.err.constData();
    const cli_result by_path = run_cli({"scan", path + "#1", "--json"}, {});
    ASSERT_EQ(by_path.status, 0) << by_path.err.constData();
    EXPECT_EQ(by_path.json(), by_number.json());

    struct refused {
        QString operand;
        const char* said;
    } rows[] = {
        {path + "#9", "the image has no partition 9"},
        {path, "the image holds 3 volumes: name one as IMAGE#N"},
    };
    for (const refused& r : rows) {
        const cli_result result = run_cli({"scan", r.operand}, {});
        EXPECT_EQ(result.status, 1) << r.said;
        EXPECT_TRUE(result.err.contains(r.said)) << result.err.constData();
    }
}
