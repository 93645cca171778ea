/*
 * Builds partitioned disk images with sfdisk and mkfs.fat, registers them as the program's disks,
 * and checks two things: that enumerate_volumes lists every partition with its disk, number, file
 * system, label, sizes and names, and that query_volume_location maps each volume name back to its
 * partition and disk. The suite fixture makes the images once. Each test skips when a tool is
 * missing and fails when the images could not be made. Row i of expected matches list row i + 1,
 * because the list opens with an empty header row. The last test swaps the disk set and then
 * restores it.
 */
#include "volume_fixtures.h"

#include "disk/volume_list.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>

namespace {

using test_support::output_of;
using test_support::run;

// One row the listing must show. The mount path is image + "#" + number, disk is the image's index
// in disks, and file_system is empty for the unformatted partition.
struct expected_volume {
    std::string image;
    int number;
    int disk;
    std::string file_system;
    fat_fixture::facts facts; // FAT volumes only
};

// Five disks: 0 an MBR disk with a primary FAT16, a logical FAT32 and an
// unformatted logical partition; 1 missing; 2 a GPT disk with FAT12 and FAT16;
// 3 a bare FAT12 stick; 4 the NTFS sample. Image names make the mount-path
// order differ from the disk order.
class volume_listing : public testing::Test {
protected:
    // Runs once for the whole suite. The missing-tool return becomes a skip in SetUp. Every later
    // early return leaves ready false, so each test fails instead of running on half-made disks.
    static void SetUpTestSuite()
    {
        missing_tool = test_support::missing_program({"mkfs.fat", "mcopy", "fsstat", "sfdisk"});
        if (!missing_tool.empty())
            return;
        dir = std::make_unique<test_support::scratch_dir>();
        const std::string mbr = dir->file("b_mbr.img"), gpt = dir->file("c_gpt.img"),
                          stick = dir->file("a_stick.img"), ntfs = dir->file("d_ntfs.raw");
        // The mount path names the image, so the sample is linked under a name of this disk.
        if (run("ln -s '" + ntfs_fixture::sample_image() + "' '" + ntfs + "'") != 0)
            return;
        // Sizes are in 512-byte sectors. On the MBR disk, primary 1 is 20480 sectors (10 MiB), 2
        // is the extended partition, logical 5 is 81920 (40 MiB) and logical 6 (8192) stays
        // unformatted. On the GPT disk, partition 1 is 4096 sectors (2 MiB) and partition 2 is
        // 20480. The && chain stops at the first failure.
        const bool made =
            make_disk(mbr, 60, "label: dos\nstart=2048, size=20480, type=e\n"
                               "start=22528, size=100352, type=5\nsize=81920, type=c\n"
                               "size=8192, type=83\n") &&
            make_disk(gpt, 16, "label: gpt\nstart=2048, size=4096\nstart=6144, size=20480\n") &&
            add_fat(mbr, 0, 1, "-F 16 -n PRIMARY") && add_fat(mbr, 0, 5, "-F 32 -s 1 -n LOGICAL") &&
            add_fat(gpt, 2, 1, "-F 12 -n GPTONE") && add_fat(gpt, 2, 2, "-F 16 -n GPTTWO") &&
            fat_fixture::make(stick, 2, "-F 12 -n STICK");
        if (!made)
            return;
        // add_fat pushed b_mbr#1, b_mbr#5, c_gpt#1 and c_gpt#2. Putting the stick at the front and
        // unformatted b_mbr#6 at index 3 gives mount-path order: a_stick, b_mbr 1, 5, 6, c_gpt 1,
        // 2, then d_ntfs.
        expected.insert(expected.begin(), {stick, 1, 3, "FAT", fat_fixture::oracle(stick)});
        expected.insert(expected.begin() + 3, {mbr, 6, 0, "", {}});
        // For NTFS only the label in facts is compared; its sizes are checked by range below.
        expected.push_back({ntfs, 1, 4, "NTFS", {"Last access", 0, 0}});
        // Each image's index here is the disk number the listing must report. The empty entry
        // makes disk 1 a missing disk.
        disks = {mbr, "", gpt, stick, ntfs};
        test_support::use_disks(disks);
        ready = true;
    }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override
    {
        if (!missing_tool.empty())
            return test_support::skip_missing(missing_tool);
        ASSERT_TRUE(ready) << "the disks could not be made";
    }

    // Creates a sparse image of mib MiB and partitions it from the script. It records each
    // partition's start and length in sectors under its number, and returns false when a command
    // fails or no partition line is parsed.
    static bool make_disk(const std::string& image, unsigned mib, const std::string& script)
    {
        // Clearing first keeps entries from an earlier call on the same image out of the map.
        partitions[image].clear();
        if (run("truncate -s " + std::to_string(mib) + "M '" + image + "' && printf '" + script +
                "' | sfdisk -q '" + image + "' >/dev/null") != 0)
            return false;
        // sfdisk -d prints one line per partition: "<image>N : start= S, size= L, ...".
        const std::string dump = output_of("sfdisk -d '" + image + "'");
        // The number is read after "img", which every .img name here ends with. For example,
        // "b_mbr.img1 : start= 2048, size= 20480" stores {2048, 20480} under 1, and the extended
        // partition 2 is recorded too.
        const std::regex line("img(\\d+) : start= *(\\d+), size= *(\\d+)");
        for (auto it = std::sregex_iterator(dump.begin(), dump.end(), line);
             it != std::sregex_iterator(); ++it)
            partitions[image][std::stoi((*it)[1])] = {std::stoull((*it)[2]), std::stoull((*it)[3])};
        return !partitions[image].empty();
    }

    // Formats partition `number` of `image` (disk `disk`) through a file of its own.
    static bool add_fat(const std::string& image, int disk, int number, const std::string& options)
    {
        // operator[] yields {0, 0} for a number sfdisk did not report, so the sectors == 0 check
        // below rejects it.
        const auto [start, sectors] = partitions[image][number];
        const std::string part = image + ".part";
        // sectors / 2048 turns 512-byte sectors into whole MiB, for example 81920 → 40 for the
        // FAT32 logical partition.
        if (sectors == 0 || !fat_fixture::make(part, unsigned(sectors / 2048), options))
            return false;
        // The oracle reads the separate file before it is copied in and deleted. "FAT32" is chosen
        // only when the options contain "32".
        expected.push_back({image, number, disk, options.find("32") != std::string::npos ? "FAT32" : "FAT",
                            fat_fixture::oracle(part)});
        // seek=start places the file at start × 512 bytes inside the image. notrunc keeps the
        // image's length and sparse leaves zero blocks unwritten. The temporary file is then
        // removed.
        return run("dd if='" + part + "' of='" + image + "' bs=512 seek=" + std::to_string(start) +
                   " conv=notrunc,sparse status=none && rm '" + part + "'") == 0;
    }

    static inline std::unique_ptr<test_support::scratch_dir> dir;
    // Image → partition number → {start sector, length in sectors}, as parsed from sfdisk -d.
    static inline std::map<std::string, std::map<int, std::pair<uint64_t, uint64_t>>> partitions;
    static inline std::vector<expected_volume> expected; // in mount-path order
    static inline std::vector<std::string> disks;
    static inline bool ready = false;
    static inline std::string missing_tool;
};

TEST_F(volume_listing, lists_every_partition_in_mount_path_order)
{
    enumerate_volumes();
    const QList<volume_item_s>& list = volume_list();
    // One header row plus one row per expected volume.
    ASSERT_EQ(size_t(list.size()), expected.size() + 1);
    EXPECT_TRUE(list[0].mount_path.isEmpty() && list[0].volume_name.isEmpty() &&
                list[0].device_name.isEmpty());

    // A volume name must look like \\?\Volume{36 lowercase hex digits and dashes}\.
    const std::regex guid_path(R"(\\\\\?\\Volume\{[0-9a-f-]{36}\}\\)");
    const std::regex device_name(R"(\\Device\\HarddiskVolume\d+)");
    QStringList names;
    for (size_t i = 0; i < expected.size(); ++i) {
        const expected_volume& e = expected[i];
        const volume_item_s& v = list[qsizetype(i + 1)];
        SCOPED_TRACE(e.image + "#" + std::to_string(e.number));
        EXPECT_EQ(v.mount_path.toStdString(), e.image + "#" + std::to_string(e.number));
        EXPECT_EQ(v.disk_number, e.disk);
        EXPECT_EQ(v.partition_number, e.number);
        EXPECT_EQ(v.file_system.toStdString(), e.file_system);
        EXPECT_EQ(v.label.toStdString(), e.facts.label);
        EXPECT_TRUE(std::regex_match(v.volume_name.toStdString(), guid_path)) << v.volume_name.toStdString();
        EXPECT_TRUE(std::regex_match(v.device_name.toStdString(), device_name));
        // FAT sizes must equal the oracle's exactly. NTFS is only checked to have some free space
        // below its total, and the unformatted partition must report zero total bytes.
        if (e.file_system.starts_with("FAT")) {
            EXPECT_EQ(v.total_bytes, e.facts.total_bytes);
            EXPECT_EQ(v.free_bytes, e.facts.free_bytes);
        } else if (e.file_system == "NTFS") {
            EXPECT_GT(v.free_bytes, 0u);
            EXPECT_GT(v.total_bytes, v.free_bytes);
        } else {
            EXPECT_EQ(v.total_bytes, 0u);
        }
        names.append(v.volume_name);
    }
    // Dropping duplicates must lose nothing, so every volume has its own name.
    names.removeDuplicates();
    EXPECT_EQ(size_t(names.size()), expected.size());

    enumerate_volumes(); // a refresh rebuilds rather than appends
    EXPECT_EQ(size_t(volume_list().size()), expected.size() + 1);
}

TEST_F(volume_listing, location_of_a_volume_by_its_name)
{
    enumerate_volumes();
    ASSERT_GT(volume_list().size(), 1);
    // mid(1) skips the empty header row.
    for (const volume_item_s& v : volume_list().mid(1)) {
        QString bare = v.volume_name;
        // chop(1) drops the trailing backslash. All three spellings (with backslash, bare, with
        // slash) must resolve to the same partition and disk.
        bare.chop(1);
        for (const QString& path : {v.volume_name, bare, bare + "/"}) {
            int32_t partition = -1, disk = -1;
            EXPECT_EQ(query_volume_location(path, partition, disk), 0) << path.toStdString();
            EXPECT_EQ(partition, v.partition_number);
            EXPECT_EQ(disk, v.disk_number);
        }
    }
    // A name that matches no listed volume must return -1.
    int32_t partition = 7, disk = 7;
    EXPECT_EQ(query_volume_location("\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\",
                                    partition, disk),
              -1);
}

TEST_F(volume_listing, no_volume_at_all_leaves_the_list_without_its_header)
{
    enumerate_volumes();
    ASSERT_GT(volume_list().size(), 1);
    // A disk set whose only image does not exist yields no volumes, and then not even the header
    // row.
    test_support::use_disks({dir->file("missing.img")});
    enumerate_volumes();
    EXPECT_TRUE(volume_list().isEmpty());
    // An empty disk set gives the same empty list.
    test_support::use_disks({});
    enumerate_volumes();
    EXPECT_TRUE(volume_list().isEmpty());
    test_support::use_disks(disks); // for the tests that follow
}

} // namespace
