// Carved files named from what is left of a FAT, exFAT or NTFS file system:
// volumes filled with files of the installed packages in folders (FAT by
// mtools, exFAT by our builder over mkfs.exfat, NTFS by ours), then
// quick-formatted or with their boot regions wiped. What a file must be
// called comes from the fill, never from our own reading.
#include "cli_runner.h"
#include "exfat_image_builder.h"
#include "ntfs_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace {

struct put_file {
    std::string source; // the installed file copied in
    std::string path;   // where it went on the volume
};

// Real files of kinds the deep scan proves whole: pictures and compressed
// change logs, sorted so one machine always picks the same, no two alike
// (a copy is listed under the first only).
std::vector<std::string> installed(const std::string& pattern, size_t count)
{
    const std::string list = test_support::output_of(
        "find /usr/share/doc /usr/share/icons -name '" + pattern + "' -size +3k -size -400k 2>/dev/null | sort");
    std::vector<std::string> files;
    std::vector<std::vector<uint8_t>> contents;
    for (size_t at = 0, end; files.size() < count && (end = list.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string file = list.substr(at, end - at);
        std::vector<uint8_t> content = test_support::read_file(file);
        if (std::find(contents.begin(), contents.end(), content) != contents.end())
            continue;
        contents.push_back(std::move(content));
        files.push_back(file);
    }
    return files;
}

// The fill: pictures two folders down, logs in a folder and one below it,
// one log deleted, one at the top. Long names all, so the deleted one keeps
// its first letter.
std::vector<put_file> fill_plan()
{
    std::vector<put_file> plan;
    const std::vector<std::string> pictures = installed("*.png", 12);
    const std::vector<std::string> logs = installed("changelog.Debian.gz", 9);
    for (size_t i = 0; i < pictures.size(); ++i)
        plan.push_back({pictures[i], "/DCIM/100CANON/Holiday picture " + std::to_string(i + 1) + ".png"});
    for (size_t i = 0; i < logs.size(); ++i)
        plan.push_back({logs[i], (i < 4 ? "/Docs/Logs/" : i < 8 ? "/Docs/Logs/Old/" : "/") + std::string("Change log ") +
                                     std::to_string(i + 1) + ".gz"});
    return plan;
}

bool fill(const std::string& image, const std::vector<put_file>& plan)
{
    std::string commands = "export MTOOLS_SKIP_CHECK=1; mmd -i '" + image +
                           "' ::/DCIM ::/DCIM/100CANON ::/Docs ::/Docs/Logs ::/Docs/Logs/Old";
    for (const put_file& f : plan)
        commands += " && mcopy -i '" + image + "' '" + f.source + "' '::" + f.path + "'";
    commands += " && mdel -i '" + image + "' '::/Docs/Logs/Change log 2.gz'"; // deleted before the format
    return test_support::run("(" + commands + ") >/dev/null 2>&1") == 0;
}

std::string file_name(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// `name` is the long name, or its 8.3 alias ("HOLIDA~5.PNG" of "Holiday
// picture 5.png"): what is left where a long name's slots lay in a cluster
// of the directory whose place is no longer known.
bool names(const std::string& name, const std::string& long_name)
{
    if (name == long_name)
        return true;
    std::string basis;
    for (const char c : long_name.substr(0, long_name.rfind('.')))
        if (c != ' ' && basis.size() < 6)
            basis += c;
    const size_t tail = name.find('~');
    return tail != std::string::npos && name.substr(0, tail) == upper(basis) &&
           name.substr(name.rfind('.')) == upper(long_name.substr(long_name.rfind('.')));
}

} // namespace

TEST(carved_names, files_of_a_lost_fat_come_back_under_their_names_and_folders)
{
    for (const char* tool : {"mkfs.fat", "mmd", "mcopy"})
        if (!test_support::have_program(tool))
            return test_support::skip_missing(tool);
    const std::vector<put_file> plan = fill_plan();
    ASSERT_GE(plan.size(), 12u) << "too few installed pictures and change logs";
    const struct {
        const char* what;
        const char* format;
        std::string damage; // after the fill
    } cases[] = {
        {"FAT32 quick-formatted", "-F 32 -s 1", "mkfs.fat -F 32 -n AGAIN \"$IMG\""},
        {"FAT16 quick-formatted", "-F 16 -s 4", "mkfs.fat -F 16 \"$IMG\""},
        // The boot record, its backup, both FATs and the root's cluster: only
        // the directories' own "." entries tell where the clusters lie.
        {"FAT32 with its boot region wiped", "-F 32 -s 1",
         "dd if=/dev/zero of=\"$IMG\" bs=512 conv=notrunc status=none count=$(( $(od -An -tu2 -j14 -N2 \"$IMG\") + "
         "2 * $(od -An -tu4 -j36 -N4 \"$IMG\") + 1 ))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::scratch_dir dir;
        const std::string image = dir.file("stick.img");
        ASSERT_EQ(test_support::run("truncate -s 64M '" + image + "' && mkfs.fat " + std::string(c.format) +
                                    " -n OLD '" + image + "' >/dev/null"),
                  0);
        ASSERT_TRUE(fill(image, plan));
        ASSERT_EQ(test_support::run("IMG='" + image + "'; " + c.damage + " >/dev/null"), 0);

        const std::string to = dir.file("out");
        const cli_result recovered =
            run_cli({"recover", QString::fromStdString(image), "--deep", "--all", "-q", "--to", QString::fromStdString(to)}, {});
        ASSERT_EQ(recovered.status, 0) << recovered.err.toStdString();

        // Every file written under a name is the file put there by that
        // name, and the folders given are the last ones of its path: the
        // chain breaks at the cleared top at the latest ("/?/Logs/Old"), or
        // where a folder's later cluster is not known ("/?").
        size_t named = 0;
        for (QDirIterator it(QString::fromStdString(to), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const std::string written = it.next().toStdString();
            const std::string path = written.substr(to.size());
            if (path.rfind("/?/", 0) != 0)
                continue; // listed by type: no name was found
            const std::vector<uint8_t> content = test_support::read_file(written);
            const auto f = std::find_if(plan.begin(), plan.end(), [&](const put_file& p) {
                return names(file_name(path), file_name(p.path)) && test_support::read_file(p.source) == content;
            });
            ASSERT_NE(f, plan.end()) << "named but never put there: " << path;
            const std::string given = path.substr(2, path.rfind('/') - 2); // its folders after "/?"
            const std::string folder = f->path.substr(0, f->path.rfind('/'));
            EXPECT_EQ(folder.substr(folder.size() - std::min(folder.size(), given.size())), given)
                << path << " for " << f->path;
            EXPECT_LT(given.size(), folder.size()) << "the top's entries were cleared: " << path;
            ++named;
        }
        // All but the file at the top, whose entry the format cleared.
        EXPECT_EQ(named, plan.size() - 1);
    }
}

// On a volume whose file system is whole: a file still there is live, a
// deleted one is not, and a second copy of the same bytes is listed only
// under the first; so again once saved and loaded.
TEST(carved_names, live_files_and_copies_are_told)
{
    for (const char* tool : {"mkfs.fat", "mcopy", "mdel"})
        if (!test_support::have_program(tool))
            return test_support::skip_missing(tool);
    const std::vector<std::string> logs = installed("changelog.Debian.gz", 2);
    ASSERT_EQ(logs.size(), 2u);
    test_support::scratch_dir dir;
    const std::string image = dir.file("stick.img");
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
    ASSERT_EQ(test_support::run("truncate -s 8M '" + image + "' && mkfs.fat '" + image + "' >/dev/null && " +
                                mtools + "mcopy -i '" + image + "' '" + logs[0] + "' '::/Kept log.gz' && " + mtools +
                                "mcopy -i '" + image + "' '" + logs[1] + "' '::/Deleted log.gz' && " + mtools +
                                "mcopy -i '" + image + "' '" + logs[1] + "' '::/Copy of the deleted log.gz' && " +
                                mtools + "mdel -i '" + image + "' '::/Deleted log.gz'"),
              0);
    const QString sav = QString::fromStdString(dir.file("stick.sav"));
    const cli_result scan =
        run_cli({"scan", QString::fromStdString(image), "--deep", "--json", "-q", "--save", sav}, {});
    ASSERT_EQ(scan.status, 0) << scan.err.toStdString();
    std::map<QString, QJsonObject> rows; // by original path
    for (const QJsonValue folder : scan.json()["folders"].toArray())
        for (const QJsonValue row : folder["files"].toArray())
            rows[row["original_path"].toString()] = row.toObject();
    ASSERT_EQ(rows.size(), 2u) << scan.out.toStdString();
    EXPECT_TRUE(rows["/Kept log.gz"]["live"].toBool());
    EXPECT_FALSE(rows["/Kept log.gz"].contains("copies"));
    // The deleted file comes first on the volume; its copy is live.
    const QJsonObject deleted = rows["/Deleted log.gz"];
    EXPECT_FALSE(deleted["live"].toBool(true));
    ASSERT_EQ(deleted["copies"].toArray().size(), 1);
    EXPECT_NE(deleted["copies"][0].toInteger(), deleted["id"].toInteger());

    // Saved, they come back told alike.
    const cli_result loaded = run_cli({"load", sav, "--json"}, {image});
    ASSERT_EQ(loaded.status, 0) << loaded.err.toStdString();
    EXPECT_EQ(loaded.json()["folders"], scan.json()["folders"]);
}

// An NTFS volume whose files sit in folders two deep, one deleted; then
// reformatted by mkntfs over it, or with its boot sectors and the first
// records of its MFT wiped. The old records past the first still name them.
TEST(carved_names, files_of_a_lost_ntfs_come_back_under_their_names_and_folders)
{
    const std::vector<std::string> pictures = installed("*.png", 4);
    const std::vector<std::string> logs = installed("changelog.Debian.gz", 3);
    ASSERT_EQ(pictures.size() + logs.size(), 7u);
    using namespace ntfs_fixture;
    ntfs_fixture::geometry g;
    g.clusters = 16384; // 64 MiB
    g.mft_records = 96;
    ntfs_fixture::volume v(g);
    constexpr int64_t mft_cluster = 15000;
    v.set_mft_runs({{mft_cluster, 24}});
    const auto folder = [&](uint64_t number, uint64_t parent, const std::u16string& name) {
        v.put(number, ntfs_fixture::record(3).standard_information(1500000000, 1500000000).file_name(
                          reference(parent, parent == 5 ? 5 : 1), name));
    };
    folder(64, 5, u"Photos");
    folder(65, 64, u"Summer trip");
    folder(66, 5, u"Docs");
    struct put_ntfs {
        std::string source;
        std::string path;
    };
    std::vector<put_ntfs> plan;
    int64_t cluster = 12000;
    uint64_t number = 70;
    const auto file = [&](const std::string& source, uint64_t parent, const std::string& path, bool deleted) {
        const std::vector<uint8_t> content = test_support::read_file(source);
        const std::string name = file_name(path);
        v.add_file(number++, parent, std::u16string(name.begin(), name.end()), content, cluster, deleted);
        cluster += int64_t((content.size() + g.cluster - 1) / g.cluster) + 1;
        plan.push_back({source, path});
    };
    for (size_t i = 0; i < pictures.size(); ++i)
        file(pictures[i], 65, "/Photos/Summer trip/Beach " + std::to_string(i + 1) + ".png", i == 2);
    for (size_t i = 0; i < logs.size(); ++i)
        file(logs[i], 66, "/Docs/Change log " + std::to_string(i + 1) + ".gz", false);
    const std::vector<uint8_t> image_bytes = v.build();

    const bool have_mkntfs = test_support::have_program("mkntfs");
    const struct {
        const char* what;
        std::string damage;
    } cases[] = {
        {"reformatted by mkntfs", "mkntfs -Q -F -q -c 4096 \"$IMG\""},
        // The boot sector, its backup, and the MFT's first sixteen records.
        {"boot sectors and the MFT's start wiped",
         "dd if=/dev/zero of=\"$IMG\" bs=512 count=1 conv=notrunc status=none && "
         "dd if=/dev/zero of=\"$IMG\" bs=512 seek=$(( 16384 * 8 - 1 )) count=1 conv=notrunc status=none && "
         "dd if=/dev/zero of=\"$IMG\" bs=1024 seek=$(( 15000 * 4 )) count=16 conv=notrunc status=none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what).starts_with("reformatted") && !have_mkntfs) {
            test_support::skip_missing("mkntfs");
            continue;
        }
        test_support::scratch_dir dir;
        const std::string image = dir.file("disk.img");
        test_support::make_sparse_file(image, image_bytes.size());
        test_support::write_bytes(image, 0, image_bytes);
        ASSERT_EQ(test_support::run("IMG='" + image + "'; " + c.damage + " >/dev/null 2>&1"), 0);
        const cli_result scan = run_cli({"scan", QString::fromStdString(image), "--deep", "--json", "-q"}, {});
        ASSERT_EQ(scan.status, 0) << scan.err.toStdString();
        std::map<std::string, std::string> named; // original path -> source
        for (const QJsonValue f : scan.json()["folders"].toArray())
            for (const QJsonValue row : f["files"].toArray())
                if (row["name_source"].toString() == "ntfs")
                    named[row["original_path"].toString().toStdString()] = row["name"].toString().toStdString();
        for (const put_ntfs& p : plan)
            EXPECT_TRUE(named.count(p.path)) << p.path << " is not among the names found";
        EXPECT_EQ(named.size(), plan.size());
    }
}

namespace {

// The same fill on exFAT, written entry set by entry set: folders of a few
// clusters in one run, one log chained in the FAT, one deleted.
struct exfat_fill {
    exfat_image_builder image;
    std::map<std::string, exfat_image_builder::directory> folders;

    exfat_image_builder::directory& folder(const std::string& path)
    {
        if (path.empty())
            return folders.try_emplace(path, image.root()).first->second;
        if (const auto known = folders.find(path); known != folders.end())
            return known->second;
        exfat_image_builder::directory& parent = folder(path.substr(0, path.rfind('/')));
        exfat_image_builder::directory made;
        image.add_folder(parent, utf16(file_name(path)), made, 4);
        return folders.emplace(path, made).first->second;
    }

    static std::u16string utf16(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

    exfat_image_builder::file put(const put_file& f, bool chained)
    {
        exfat_image_builder::directory& parent = folder(f.path.substr(0, f.path.rfind('/')));
        const std::vector<uint8_t> content = test_support::read_file(f.source);
        const std::u16string name = utf16(file_name(f.path));
        const auto clusters = image.allocate((content.size() + image.cluster_bytes() - 1) / image.cluster_bytes());
        return image.add_file(parent, name, content, clusters, chained, content.size());
    }
};

} // namespace

// A big NTFS folder keeps its entries in index blocks outside the MFT: a
// folder whose own record is gone is still named by the entry its folder's
// index holds for it. Made by ntfs-3g; the folder's record then wiped.
TEST(carved_names, a_folder_whose_ntfs_record_is_gone_is_named_by_its_folders_index)
{
    if (const std::string tool = test_support::missing_program({"mkntfs", "ntfs-3g"}); !tool.empty())
        return test_support::skip_missing(tool);
    test_support::scratch_dir dir;
    const std::string image = dir.file("ntfs.img"), mount = dir.file("mnt");
    test_support::make_sparse_file(image, 64 << 20);
    std::filesystem::create_directory(mount);
    ASSERT_EQ(test_support::run("mkntfs -Q -F -q -c 4096 '" + image + "' >/dev/null 2>&1"), 0);
    if (test_support::run("ntfs-3g '" + image + "' '" + mount + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "ntfs-3g cannot mount here (no FUSE, or not allowed to)";
    const std::string picture = installed("*.png", 1).at(0);
    std::string fill = "mkdir -p '" + mount + "/Photos/Trip' && cp '" + picture + "' '" + mount +
                       "/Photos/Trip/Beach.png'";
    for (int i = 1; i <= 60; ++i)
        fill += " && mkdir '" + mount + "/Photos/Album number " + std::to_string(i) + " of the summer'";
    const int filled = test_support::run(fill);
    ASSERT_EQ(test_support::run("umount '" + mount + "'"), 0);
    ASSERT_EQ(filled, 0);

    std::vector<uint8_t> bytes = test_support::read_file(image);
    const std::u16string trip = u"Trip";
    const auto* name = reinterpret_cast<const uint8_t*>(trip.data());
    size_t wiped = 0;
    for (size_t at = 0; at + 1024 <= bytes.size(); at += 1024)
        if (std::equal(bytes.begin() + long(at), bytes.begin() + long(at) + 4, "FILE") &&
            std::search(bytes.begin() + long(at), bytes.begin() + long(at) + 1024, name, name + 8) !=
                bytes.begin() + long(at) + 1024) {
            std::fill_n(bytes.begin() + long(at), 1024, 0);
            ++wiped;
        }
    ASSERT_EQ(wiped, 1u) << "the folder's record";
    test_support::write_bytes(image, 0, bytes);

    const cli_result r = run_cli({"scan", "1", "--deep", "--json"}, {image});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    QStringList named;
    for (const QJsonValue& folder : r.json()["folders"].toArray())
        for (const QJsonValue& row : folder["files"].toArray())
            if (row["name_source"].toString() == "ntfs")
                named.append(row["original_path"].toString());
    EXPECT_EQ(named, QStringList{"/Photos/Trip/Beach.png"});
}

TEST(carved_names, files_of_a_lost_exfat_come_back_under_their_names_and_folders)
{
    if (!test_support::have_program("mkfs.exfat"))
        return test_support::skip_missing("mkfs.exfat");
    const std::vector<put_file> plan = fill_plan();
    ASSERT_GE(plan.size(), 12u) << "too few installed pictures and change logs";
    const std::string wipe_boot_regions = "dd if=/dev/zero of=\"$IMG\" bs=512 count=24 conv=notrunc status=none";
    const struct {
        const char* what;
        uint32_t cluster_bytes;
        std::string damage; // after the fill
        bool root_left;     // the root's sets were not written over
    } cases[] = {
        {"quick-formatted", 4096, "mkfs.exfat -c 4096 -L AGAIN \"$IMG\"", false},
        // Folders of several clusters, and only the directories tell where
        // the clusters lie.
        {"quick-formatted, boot regions wiped", 512, "mkfs.exfat -c 512 \"$IMG\" && " + wipe_boot_regions, false},
        // The root's sets and bitmap entry tell the whole paths.
        {"boot regions wiped", 4096, wipe_boot_regions, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::scratch_dir dir;
        const std::string image = dir.file("card.img");
        exfat_fill fill;
        exfat_image_builder::file deleted;
        ASSERT_TRUE(fill.image.format(image, 64 << 20, c.cluster_bytes));
        for (const put_file& f : plan) {
            const exfat_image_builder::file put = fill.put(f, f.path == "/Docs/Logs/Old/Change log 6.gz");
            if (f.path == "/Docs/Logs/Change log 2.gz")
                deleted = put;
        }
        fill.image.remove(deleted); // after the fill, so that no file takes its clusters
        fill.image.save();
        ASSERT_EQ(fill.image.check(), 0) << "the fill is not a sound volume";
        ASSERT_EQ(test_support::run("IMG='" + image + "'; (" + c.damage + ") >/dev/null"), 0);

        // Each file under the path it was put at: whole when the root's sets
        // are left, else from below the first folder.
        std::map<std::string, std::string> expected; // path: source
        for (const put_file& f : plan) {
            const size_t below_top = f.path.find('/', 1);
            if (c.root_left)
                expected[f.path] = f.source;
            else if (below_top != std::string::npos)
                expected["/?" + f.path.substr(below_top)] = f.source;
        }

        // The listing tells the same paths, and that exFAT gave them.
        const cli_result listed = run_cli({"scan", QString::fromStdString(image), "--deep", "--json", "-q"}, {});
        ASSERT_EQ(listed.status, 0) << listed.err.toStdString();
        std::map<std::string, std::string> sources; // original path: name source
        for (const QJsonValue& folder : listed.json()["folders"].toArray())
            for (const QJsonValue& row : folder["files"].toArray())
                if (row.toObject().contains("original_path"))
                    sources[row["original_path"].toString().toStdString()] = row["name_source"].toString().toStdString();
        std::map<std::string, std::string> expected_sources;
        for (const auto& [path, source] : expected)
            expected_sources[path] = "exfat";
        EXPECT_EQ(sources, expected_sources);

        const std::string to = dir.file("out");
        const cli_result recovered =
            run_cli({"recover", QString::fromStdString(image), "--deep", "--all", "-q", "--to", QString::fromStdString(to)}, {});
        ASSERT_EQ(recovered.status, 0) << recovered.err.toStdString();
        std::map<std::string, std::string> named;
        for (QDirIterator it(QString::fromStdString(to), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const std::string written = it.next().toStdString();
            const std::string path = written.substr(to.size());
            const auto put = expected.find(path);
            if (put == expected.end()) {
                EXPECT_EQ(path.find(" log "), std::string::npos) << "named but never put there: " << path;
                EXPECT_EQ(path.find(" picture "), std::string::npos) << "named but never put there: " << path;
                continue;
            }
            EXPECT_EQ(test_support::read_file(written), test_support::read_file(put->second)) << path;
            named[path] = put->second;
        }
        EXPECT_EQ(named, expected);
    }
}
