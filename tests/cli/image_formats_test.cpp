// The same two disks, a FAT one and an NTFS one, as raw images and as each
// container format and split raw image: every command gives what it gives on
// the raw images, files recovered byte for byte alike. Container images are
// never written; a split image with a part missing is refused.
#include "cli_runner.h"
#include "fat_image_builder.h"
#include "ntfs_builder.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using test_support::scratch_dir;

namespace {

// How a tool turns the raw image `from` into an image `to` of its kind.
struct image_format {
    const char* name;      // folder of its images, and the test's word for it
    const char* extension; // of the image named in ZORVANE_DISKS
    const char* tool;
    std::string (*command)(const std::string& from, const std::string& to);
};

std::string qemu(const std::string& options, const std::string& from, const std::string& to)
{
    return "qemu-img convert " + options + " '" + from + "' '" + to + "'";
}

const image_format formats[] = {
    {"vhd-fixed", ".vhd", "qemu-img",
     [](const std::string& f, const std::string& t) { return qemu("-O vpc -o subformat=fixed,force_size=on", f, t); }},
    {"vhd-dynamic", ".vhd", "qemu-img",
     [](const std::string& f, const std::string& t) { return qemu("-O vpc -o force_size=on", f, t); }},
    {"vhdx", ".vhdx", "qemu-img", [](const std::string& f, const std::string& t) { return qemu("-O vhdx", f, t); }},
    {"qcow2", ".qcow2", "qemu-img", [](const std::string& f, const std::string& t) { return qemu("-O qcow2", f, t); }},
    {"vmdk", ".vmdk", "qemu-img", [](const std::string& f, const std::string& t) { return qemu("-O vmdk", f, t); }},
    {"encase", ".E01", "ewfacquire",
     [](const std::string& f, const std::string& t) {
         return "ewfacquire -u -q -c fast -t '" + t.substr(0, t.size() - 4) + "' '" + f + "' >/dev/null";
     }},
    {"split", ".001", "split",
     [](const std::string& f, const std::string& t) {
         return "split -b 300K -d -a 3 --numeric-suffixes=1 '" + f + "' '" + t.substr(0, t.size() - 3) + "'";
     }},
};

// Every file under `folder` by its path within it, with its bytes.
std::map<std::string, std::vector<uint8_t>> files_under(const fs::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).string()] = test_support::read_file(entry.path().string());
    return files;
}

struct image_formats : ::testing::Test {
    scratch_dir dir;
    std::vector<std::string> raw; // 1-fat.img, 2-ntfs.img: volumes 1 and 2, in the order of their paths

    void SetUp() override
    {
        if (!test_support::have_program("convert"))
            return test_support::skip_missing("convert");
        fs::create_directory(dir.file("raw"));
        raw = {dir.file("raw/1-fat.img"), dir.file("raw/2-ntfs.img")};
        // A deleted picture for the deep scan and the FAT scan alike.
        ASSERT_EQ(test_support::run("convert -size 48x32 gradient:red-blue '" + dir.file("p.png") + "'"), 0);
        const std::vector<uint8_t> picture = test_support::read_file(dir.file("p.png"));
        fat_image_builder fat(4096, 1, 32);
        std::vector<uint32_t> clusters;
        for (uint32_t c = 10; clusters.size() * 512 < picture.size(); ++c)
            clusters.push_back(c);
        put_short_entry(fat.root_entry(0), "\xE5" "ICTURE  PNG", 0x20, clusters[0], uint32_t(picture.size()));
        fat.write_file(clusters, picture);
        put_short_entry(fat.root_entry(1), "KEPT    TXT", 0x20, 40, 3000);
        fat.write_file({40, 41, 42, 43, 44, 45}, pattern(3000, 5));
        fat.save(raw[0]);

        ntfs_fixture::volume v({512, 4096, 1024, 512, 32});
        v.add_file(24, 5, u"gone.bin", pattern(5 * 4096 + 17, 7), 60, true);
        v.add_file(25, 5, u"kept.bin", pattern(2 * 4096, 9), 80);
        const ntfs_fixture::bytes disk = ntfs_fixture::mbr_disk(v.build(), 512 * 4096);
        test_support::make_sparse_file(raw[1], disk.size());
        test_support::write_bytes(raw[1], 0, disk);
    }

    // The raw disks made into `format`'s images; empty when its tool is missing.
    std::vector<std::string> convert(const image_format& format)
    {
        if (!test_support::have_program(format.tool))
            return {};
        fs::create_directory(dir.file(format.name));
        std::vector<std::string> images;
        for (const std::string& from : raw) {
            const std::string to =
                dir.file(std::string(format.name) + "/" + fs::path(from).stem().string() + format.extension);
            EXPECT_EQ(test_support::run(format.command(from, to)), 0) << format.name;
            images.push_back(to);
        }
        return images;
    }
};

// What each road says, by the road.
std::map<std::string, QByteArray> roads(const std::vector<std::string>& disks, const fs::path& out)
{
    std::map<std::string, QByteArray> said;
    for (const QStringList& command : std::vector<QStringList>{{"find-partitions", "0", "--json"},
                                                                {"find-partitions", "1", "--json"},
                                                                {"volumes", "--json"},
                                                                {"scan", "1", "--json"},
                                                                {"scan", "2", "--json"},
                                                                {"scan", "1", "--deep", "--json"},
                                                                {"scan", "2", "--deep", "--json"}}) {
        const cli_result result = run_cli(command, disks);
        said[command.join(' ').toStdString()] = QByteArray::number(result.status) + "\n" + result.out;
    }
    // Each disk's size; the descriptions name the kind, so differ.
    for (const QJsonValue disk : run_cli({"disks", "--json"}, disks).json().array())
        said["disk size"] += QByteArray::number(disk.toObject().value("size").toInteger()) + " ";
    for (const char* volume : {"1", "2"}) {
        const QString to = QString::fromStdString((out / volume).string());
        said[std::string("recover ") + volume] = QByteArray::number(run_cli({"recover", volume, "--all", "--to", to}, disks).status);
    }
    return said;
}

// A volume's mount path and name come from its image's path: only the rest
// is compared.
QByteArray without_image_paths(QByteArray volumes)
{
    QJsonArray list = QJsonDocument::fromJson(volumes.mid(volumes.indexOf('\n') + 1)).array();
    for (QJsonValueRef v : list) {
        QJsonObject o = v.toObject();
        o.remove("mount_path");
        o.remove("volume_name");
        v = o;
    }
    return volumes.left(volumes.indexOf('\n')) + QJsonDocument(list).toJson();
}

} // namespace

TEST_F(image_formats, every_road_gives_what_the_raw_images_give)
{
    std::map<std::string, QByteArray> expected = roads(raw, dir.path() / "raw-out");
    expected["volumes --json"] = without_image_paths(expected["volumes --json"]);
    ASSERT_NE(expected["scan 1 --deep --json"].indexOf("\"files_found\": 1"), -1) << expected["scan 1 --deep --json"].toStdString();
    const auto recovered = files_under(dir.path() / "raw-out");
    ASSERT_EQ(recovered.size(), 2u); // the picture and gone.bin: the deleted files

    for (const image_format& format : formats) {
        if (!test_support::can_check_with(format.tool))
            continue;
        const std::vector<std::string> images = convert(format);
        const fs::path out = dir.path() / (std::string(format.name) + "-out");
        std::map<std::string, QByteArray> said = roads(images, out);
        said["volumes --json"] = without_image_paths(said["volumes --json"]);
        for (const auto& [road, text] : expected)
            EXPECT_EQ(said[road].toStdString(), text.toStdString()) << format.name << ": " << road;
        EXPECT_EQ(files_under(out), recovered) << format.name;
    }
}

TEST_F(image_formats, container_images_are_never_written)
{
    const std::vector<std::string> images = convert(formats[3]); // qcow2
    if (images.empty())
        return test_support::skip_missing(formats[3].tool);
    const std::vector<uint8_t> before = test_support::read_file(images[1]);
    const cli_result disks = run_cli({"disks"}, images);
    EXPECT_TRUE(disks.out.contains("(2-ntfs.qcow2, QCOW image, ")) << disks.out.toStdString();

    const cli_result repair = run_cli({"repair", "1", "--yes", "--force"}, images, dir.file("data"));
    EXPECT_EQ(repair.status, 1);
    EXPECT_TRUE(repair.err.contains("\\\\.\\PhysicalDrive1 is a read-only container image (QCOW image)"))
        << repair.err.toStdString();
    test_support::make_sparse_file(dir.file("sector0.bak"), 512);
    const cli_result restore = run_cli({"restore-mbr", "1", QString::fromStdString(dir.file("sector0.bak")), "--yes"},
                                       images, dir.file("data"));
    EXPECT_EQ(restore.status, 1);
    EXPECT_TRUE(restore.err.contains("is a read-only container image")) << restore.err.toStdString();
    EXPECT_EQ(test_support::read_file(images[1]), before);
    EXPECT_FALSE(fs::exists(dir.file("data"))); // not even a backup was made
}

TEST_F(image_formats, a_split_image_with_a_part_missing_is_refused)
{
    const std::vector<std::string> images = convert(formats[6]);
    if (images.empty())
        return test_support::skip_missing(formats[6].tool);
    const std::string part = images[1].substr(0, images[1].size() - 3) + "002";
    fs::remove(part);
    const cli_result result = run_cli({"find-partitions", "1"}, images);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QByteArray::fromStdString(part + " is missing before"))) << result.err.toStdString();
}

// A VMDK whose descriptor names an extent file that is not beside it (both
// copied under other names) is never listed at a wrong size: it is left out,
// and each road says which file is missing.
TEST_F(image_formats, a_vmdk_without_its_extent_file_is_refused)
{
    if (!test_support::have_program("qemu-img"))
        return test_support::skip_missing("qemu-img");
    const std::string made = dir.file("made.vmdk");
    ASSERT_EQ(test_support::run(qemu("-O vmdk -o subformat=monolithicFlat", raw[0], made)), 0);
    const std::string copied = dir.file("copied.vmdk");
    fs::rename(made, copied);
    fs::rename(dir.file("made-flat.vmdk"), dir.file("copied-flat.vmdk"));
    const QByteArray missing = QByteArray::fromStdString(dir.file("made-flat.vmdk"));
    for (const QStringList& road : {QStringList{"disks"}, QStringList{"find-partitions", "0"}}) {
        const cli_result result = run_cli(road, {copied});
        EXPECT_EQ(result.status, 1) << road.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(missing)) << result.err.toStdString();
        EXPECT_FALSE(result.out.contains("copied.vmdk")) << result.out.toStdString();
    }
}
