#include "partition/chunk_reads.h"
#include "partition/partition_repair.h"
#include "platform/bytes/big_endian.h"

#include "disk_fixtures.h"
#include "damaged_image.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <regex>
#include <set>

namespace {

// Runs the worker's thread to its end, doing `meanwhile` over and over. The
// end is told by a flag the thread sets last: QThread's own handshake runs
// under locks a thread sanitizer cannot see.
void run_to_its_end(partition_repair_c& worker, const std::function<void()>& meanwhile = [] {})
{
    std::atomic<bool> ended{false};
    QObject::connect(&worker, &QThread::finished, &worker, [&] { ended.store(true, std::memory_order_release); },
                     Qt::DirectConnection);
    worker.start();
    while (!ended.load(std::memory_order_acquire))
        meanwhile();
    worker.wait();
}

using test_support::scratch_dir;

// The disk is read in blocks of this many sectors; chunks of the walk start
// at multiples of 255 until a find, so the one from 16320 spans the first
// block boundary.
constexpr uint64_t block = chunk_reads::block_sectors;

partition_item_s record(const char* fs, uint64_t start, uint64_t end)
{
    return {QString::fromLatin1(fs), QLatin1String(fs) == QLatin1String("NTFS") ? 7 : 12, start, end};
}

std::vector<placed_sector> fat32_at(uint64_t number, uint32_t total, const char* oem = "MSWIN4.1")
{
    return {{number, fat32_boot_sector(oem, total)}, {number + 1, signature_sector()}};
}

std::vector<placed_sector> operator+(std::vector<placed_sector> a, const std::vector<placed_sector>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<placed_sector> ntfs_at(uint64_t number, uint64_t total_field)
{
    return {{number, ntfs_boot_sector(total_field)}};
}

struct scan_case {
    const char* name;
    uint64_t image_sectors;
    std::vector<placed_sector> placed;
    QList<partition_item_s> expected;
};

// A boot sector placed inside a found extent is never looked at; one placed
// right after it is found, which pins where the scan resumes.
TEST(partition_scan, finds_the_boot_sectors_the_rules_find)
{
    const uint64_t huge = uint64_t(1) << 40;
    const scan_case cases[] = {
        {"ntfs at 2048 resumes at 1002049", 1010000,
         ntfs_at(2048, 1000000) + ntfs_at(1002048, 10) + fat32_at(1002049, 100),
         {record("NTFS", 2048, 1002048), record("FAT32", 1002049, 1002148)}},
        {"fat32 at 63 resumes at 500063", 510000,
         fat32_at(63, 500000) + fat32_at(500062, 10) + ntfs_at(500063, 99),
         {record("FAT32", 63, 500062), record("NTFS", 500063, 500162)}},
        {"fat32 whose next sector lacks 55 AA", 4096,
         {{63, fat32_boot_sector("MSWIN4.1", 500000)}}, {}},
        {"MSDOS passes, msdos does not", 4096,
         fat32_at(100, 50, "msdos5.0") + fat32_at(300, 50, "MSDOS5.0"), {record("FAT32", 300, 349)}},
        {"last tested sector of the first chunk, look-ahead in the same chunk", 4096,
         fat32_at(254, 10), {record("FAT32", 254, 263)}},
        {"last sector of the first chunk is tested in the second", 4096,
         ntfs_at(255, 9), {record("NTFS", 255, 264)}},
        {"edges of the second chunk", 4096,
         fat32_at(509, 1) + ntfs_at(510, 0),
         {record("FAT32", 509, 509), record("NTFS", 510, 510)}},
        {"ntfs without 55 AA", 4096,
         {{100, [] { bytes s = ntfs_boot_sector(10); s[510] = 0; return s; }()}}, {}},
        {"a count of 0 resumes at the next sector", 4096,
         fat32_at(100, 0) + ntfs_at(101, 9), {record("NTFS", 101, 110)}},
        {"an ntfs count that wraps to 0", 4096,
         ntfs_at(100, UINT64_MAX) + ntfs_at(101, 9), {record("NTFS", 101, 110)}},
        {"an end beyond every byte offset", 4096,
         ntfs_at(100, uint64_t(1) << 60) + ntfs_at(101, 9), {record("NTFS", 101, 110)}},
        {"an extent beyond the disk ends the scan", 4096,
         ntfs_at(100, huge - 1) + ntfs_at(300, 9), {record("NTFS", 100, 100 + huge - 1)}},
        {"the last partial chunk is not tested", 1000,
         ntfs_at(700, 9) + ntfs_at(980, 9), {record("NTFS", 700, 709)}},
        {"a disk smaller than one chunk", 200, ntfs_at(0, 9), {}},
        {"a fat32 on a block's last sector looks ahead into the next block", 2 * block,
         fat32_at(block - 1, 10) + ntfs_at(block + 9, 9),
         {record("FAT32", block - 1, block + 8), record("NTFS", block + 9, block + 18)}},
        {"a skip that lands a chunk across the next block boundary", 3 * block,
         ntfs_at(1000, 2 * block - 1101) + fat32_at(2 * block + 50, 10),
         {record("NTFS", 1000, 2 * block - 101), record("FAT32", 2 * block + 50, 2 * block + 59)}},
        {"a skip over whole blocks", 4 * block, ntfs_at(100, 3 * block) + ntfs_at(3 * block + 101, 9),
         {record("NTFS", 100, 3 * block + 100), record("NTFS", 3 * block + 101, 3 * block + 110)}},
        {"the last partial chunk across a block boundary is not tested", block + 100,
         ntfs_at(block - 10, 9), {}},
    };
    for (const scan_case& c : cases) {
        scratch_dir dir;
        const std::string image = dir.file("disk.img");
        make_image(image, c.image_sectors, c.placed);
        test_support::use_disks({image});

        partition_repair_c worker;
        EXPECT_EQ(worker.scan(image_drive(0, c.image_sectors * sector)), 0) << c.name;
        EXPECT_EQ(worker.found(), c.expected) << c.name;
        EXPECT_EQ(worker.progress(), 1.0) << c.name;
    }
}

// A volume mkfs.exfat made, its partition table lost, is found where it
// starts with its whole extent; the search resumes right after it.
TEST(partition_scan, finds_a_lost_exfat_partition)
{
    if (!test_support::have_program("mkfs.exfat"))
        return test_support::skip_missing("mkfs.exfat");
    scratch_dir dir;
    const std::string volume = dir.file("volume.img");
    const uint64_t volume_sectors = 32768;
    test_support::make_sparse_file(volume, volume_sectors * sector);
    ASSERT_EQ(test_support::run("mkfs.exfat " + volume + " >/dev/null 2>&1"), 0);
    const std::string image = dir.file("disk.img");
    make_image(image, 40000, ntfs_at(2048 + volume_sectors, 9));
    test_support::write_bytes(image, 2048 * sector, test_support::read_file(volume));
    test_support::use_disks({image});

    partition_repair_c worker;
    EXPECT_EQ(worker.scan(image_drive(0, 40000 * sector)), 0);
    const QList<partition_item_s> expected = {
        {QStringLiteral("exFAT"), 7, 2048, 2048 + volume_sectors - 1},
        record("NTFS", 2048 + volume_sectors, 2048 + volume_sectors + 9)};
    EXPECT_EQ(worker.found(), expected);
}

// Linux volumes side by side on a disk whose table is gone, each made by its
// own tool: each is found where it starts, as long as its superblock says.
TEST(partition_scan, finds_lost_linux_volumes_by_their_superblocks)
{
    struct volume {
        const char* tool;
        const char* make; // formats the file $V
        uint64_t sectors;
        const char* file_system;
        int32_t type;
    };
    const volume volumes[] = {
        {"mkfs.ext4", "mkfs.ext4 -q $V", 32768, "ext4", 0x83},
        {"mkswap", "mkswap $V", 16384, "swap", 0x82},
        {"mkfs.btrfs", "mkfs.btrfs -q $V", 262144, "btrfs", 0x83},
        {"mkfs.ext2", "mkfs.ext2 -q $V", 8192, "ext2", 0x83},
        {"mkfs.xfs", "mkfs.xfs -q $V", 614400, "XFS", 0x83},
    };
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    uint64_t at = 2048;
    QList<partition_item_s> expected;
    std::vector<std::pair<std::string, uint64_t>> placed;
    for (const volume& v : volumes) {
        if (!test_support::can_check_with(v.tool))
            continue;
        const std::string file = dir.file(std::string(v.file_system) + ".img");
        test_support::make_sparse_file(file, v.sectors * sector);
        ASSERT_EQ(test_support::run(std::regex_replace(v.make, std::regex("\\$V"), "'" + file + "'") +
                                    " >/dev/null 2>&1"),
                  0)
            << v.make;
        placed.emplace_back(file, at);
        expected.append({QString::fromLatin1(v.file_system), v.type, at, at + v.sectors - 1});
        at += v.sectors + 2048;
    }
    test_support::make_sparse_file(image, (at + 2048) * sector);
    for (const auto& [file, first] : placed)
        ASSERT_EQ(test_support::run("dd if='" + file + "' of='" + image + "' bs=512 seek=" + std::to_string(first) +
                                    " conv=sparse,notrunc status=none"),
                  0);
    test_support::use_disks({image});

    partition_repair_c worker;
    EXPECT_EQ(worker.scan(image_drive(0, (at + 2048) * sector)), 0);
    EXPECT_EQ(worker.found(), expected);
    test_support::use_disks({});
}

// An XFS partition of a GPT disk, its entry deleted and its first 64 KiB
// wiped: a copy of its superblock at the start of a later allocation group
// finds it at its partition's start with the extent mkfs gave it, and the
// search goes on after it.
TEST(partition_scan, finds_an_xfs_whose_primary_superblock_is_lost)
{
    if (const std::string missing = test_support::missing_program({"mkfs.xfs", "sgdisk"}); !missing.empty())
        return test_support::skip_missing(missing);
    scratch_dir dir;
    const std::string volume = dir.file("xfs.img");
    const uint64_t volume_sectors = 614400;
    test_support::make_sparse_file(volume, volume_sectors * sector);
    ASSERT_EQ(test_support::run("mkfs.xfs -q '" + volume + "' >/dev/null 2>&1"), 0);
    const bytes sb = test_support::read_bytes(volume, 0, sector);
    const uint64_t block_bytes = platform::be32(&sb[4]);
    const uint64_t xfs_sectors = platform::be64(&sb[8]) * block_bytes / sector;
    const uint64_t group_sectors = platform::be32(&sb[84]) * block_bytes / sector;
    ASSERT_GE(platform::be32(&sb[88]), 3u) << "the fixture needs three allocation groups";

    const uint64_t start = 2048;
    const uint64_t ntfs = start + volume_sectors + 2048;
    const uint64_t disk_sectors = ntfs + 8192 + 2048;
    const QList<partition_item_s> expected = {{QStringLiteral("XFS"), 0x83, start, start + xfs_sectors - 1},
                                              record("NTFS", ntfs, ntfs + 8191)};
    // The GPT's entry made and deleted again, the volume left in place.
    const std::string made = dir.file("made.img");
    make_image(made, disk_sectors, ntfs_at(ntfs, 8191));
    ASSERT_EQ(test_support::run("sgdisk -n 1:" + std::to_string(start) + ":+" + std::to_string(volume_sectors) +
                                " -t 1:8300 -d 1 '" + made + "' >/dev/null 2>&1 && dd if='" + volume + "' of='" +
                                made + "' bs=512 seek=" + std::to_string(start) + " conv=sparse,notrunc status=none"),
              0);
    struct damage {
        const char* name;
        std::vector<uint64_t> wiped; // 64 KiB from each of these sectors
    };
    for (const damage& d : {damage{"primary lost", {start}},
                            damage{"primary and the second group's copy lost", {start, start + group_sectors}}}) {
        const std::string image = dir.file("disk.img");
        ASSERT_EQ(test_support::run("cp --sparse=always '" + made + "' '" + image + "'"), 0);
        for (uint64_t wiped : d.wiped)
            test_support::write_bytes(image, wiped * sector, bytes(64 << 10, 0));
        test_support::use_disks({image});
        partition_repair_c worker;
        EXPECT_EQ(worker.scan(image_drive(0, disk_sectors * sector)), 0) << d.name;
        EXPECT_EQ(worker.found(), expected) << d.name;
    }
    test_support::use_disks({});
}

// A LUKS container whose data runs to its device's end names no size: it
// reaches to where the next partition begins, or to the disk's end, and what
// lies after it is still found. One whose segments have fixed sizes ends
// where its furthest segment does, and the search resumes right after it.
TEST(partition_scan, a_lost_luks_container_reaches_as_far_as_its_segments)
{
    if (!test_support::can_check_with("cryptsetup"))
        return;
    scratch_dir dir;
    const auto format = [&dir](const std::string& name, uint64_t bytes, const std::string& options) {
        const std::string luks = dir.file(name);
        test_support::make_sparse_file(luks, bytes);
        EXPECT_EQ(test_support::run("printf secret | cryptsetup luksFormat --type luks2 --pbkdf pbkdf2"
                                    " --pbkdf-force-iterations 1000 -q --label vault " + options + " '" + luks +
                                    "' --key-file=- >/dev/null 2>&1"),
                  0);
        return luks;
    };
    const std::string dynamic = format("dynamic.img", 16 << 20, "");
    // luksFormat makes every segment dynamic: the 8 MiB after the 8 MiB
    // header are written into both copies of the JSON area by hand.
    const std::string fixed = format("fixed.img", 20 << 20, "--offset 16384");
    bytes content = test_support::read_file(fixed);
    const std::string from = R"("size":"dynamic")", to = R"("size":"8388608")";
    int copies = 0;
    for (auto at = content.begin(); (at = std::search(at, content.end(), from.begin(), from.end())) != content.end();
         ++copies)
        at = std::copy(to.begin(), to.end(), at);
    ASSERT_EQ(copies, 2);
    write_file(fixed, content);
    struct layout {
        const char* name;
        std::string container;
        std::optional<uint64_t> ntfs_after;
        QList<partition_item_s> expected;
    } layouts[] = {
        {"an NTFS after it", dynamic, 65536,
         {record("NTFS", 2048, 10239), {QStringLiteral("LUKS"), 0x83, 12288, 65535}, record("NTFS", 65536, 73727)}},
        {"the last on the disk", dynamic, std::nullopt,
         {record("NTFS", 2048, 10239), {QStringLiteral("LUKS"), 0x83, 12288, 131071}}},
        {"fixed, an NTFS right after its segment", fixed, 12288 + 32768,
         {record("NTFS", 2048, 10239), {QStringLiteral("LUKS"), 0x83, 12288, 12288 + 32767},
          record("NTFS", 12288 + 32768, 12288 + 32768 + 8191)}},
        {"fixed, the last on the disk", fixed, std::nullopt,
         {record("NTFS", 2048, 10239), {QStringLiteral("LUKS"), 0x83, 12288, 12288 + 32767}}},
    };
    for (const layout& l : layouts) {
        const std::string image = dir.file("disk.img");
        std::vector<placed_sector> placed = ntfs_at(2048, 8191);
        if (l.ntfs_after)
            placed = placed + ntfs_at(*l.ntfs_after, 8191);
        make_image(image, 131072, placed);
        ASSERT_EQ(test_support::run("dd if='" + l.container + "' of='" + image +
                                    "' bs=512 seek=12288 conv=sparse,notrunc status=none"),
                  0);
        test_support::use_disks({image});
        partition_repair_c worker;
        EXPECT_EQ(worker.scan(image_drive(0, 131072 * sector)), 0);
        EXPECT_EQ(worker.found(), l.expected) << l.name;
        test_support::use_disks({});
    }
}

// A GPT disk with an NTFS, a deleted Linux entry whose ext4 is still there,
// and an EFI partition of nothing the search knows: the GPT's partitions are
// listed with their GUIDs and names, the NTFS found at its partition's start
// is that partition, the ext4 is found on its own. With the primary GPT
// wiped the backup says the same; with both gone only the volumes remain.
TEST(partition_scan, lays_a_surviving_gpt_among_the_volumes_it_finds)
{
    if (!test_support::can_check_with("sgdisk") || !test_support::can_check_with("mkfs.ext4"))
        return;
    scratch_dir dir;
    const std::string image = dir.file("gpt.img");
    const uint64_t disk_sectors = 131072;
    make_image(image, disk_sectors, ntfs_at(2048, 30000));
    ASSERT_EQ(test_support::run("sgdisk -n 1:2048:+16M -t 1:0700 -c 1:Photos -u 1:AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"
                                " -n 2:0:+16M -t 2:8300 -n 3:0:+4M -t 3:EF00 -c 3:ESP"
                                " -u 3:11111111-2222-3333-4444-555555555555 '" + image + "' >/dev/null 2>&1"
                                " && mkfs.ext4 -q -E offset=" + std::to_string(34816 * sector) + " '" + image +
                                "' 16M && sgdisk -d 2 '" + image + "' >/dev/null 2>&1"),
              0);
    partition_item_s photos{QStringLiteral("NTFS"), 7, 2048, 34815, QStringLiteral("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"),
                            QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"), QStringLiteral("Photos")};
    const partition_item_s ext4{QStringLiteral("ext4"), 0x83, 34816, 34816 + 32767};
    const partition_item_s esp{QStringLiteral("EFI system"), 0xEF, 67584, 75775,
                               QStringLiteral("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"),
                               QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("ESP")};
    const partition_item_s ntfs_alone = record("NTFS", 2048, 2048 + 30000);
    struct damage {
        const char* name;
        uint64_t sector;
        QList<partition_item_s> expected;
    };
    for (const damage& d : {damage{"intact", 0, {photos, ext4, esp}},
                            damage{"primary wiped", 1, {photos, ext4, esp}},
                            damage{"both wiped", disk_sectors - 1, {ntfs_alone, ext4}}}) {
        if (d.sector)
            test_support::write_bytes(image, d.sector * sector, std::vector<uint8_t>(sector, 0));
        test_support::use_disks({image});
        partition_repair_c worker;
        EXPECT_EQ(worker.scan(image_drive(0, disk_sectors * sector)), 0) << d.name;
        EXPECT_EQ(worker.found(), d.expected) << d.name;
    }
    test_support::use_disks({});
}

// A damaged stretch is skipped and counted; a disk shorter than the drive's
// size ends the search with the rest counted as unread.
TEST(partition_scan, counts_what_it_could_not_read_and_goes_on)
{
    struct damage_case {
        const char* name;
        uint64_t disk_sectors;
        uint64_t drive_sectors;
        uint64_t bad_first, bad_end;
        std::vector<placed_sector> placed;
        QList<partition_item_s> expected;
        uint64_t unread;
    } cases[] = {
        {"whole disk read", 8192, 8192, 0, 0, ntfs_at(2048, 9), {record("NTFS", 2048, 2057)}, 0},
        {"bad sectors skipped, the search goes on", 8192, 8192, 300, 310, ntfs_at(2048, 9),
         {record("NTFS", 2048, 2057)}, 10},
        {"the rest of a damaged chunk is still tested", 8192, 8192, 300, 303, ntfs_at(305, 9),
         {record("NTFS", 305, 314)}, 3},
        {"a bad sector where chunks overlap counts once", 8192, 8192, 255, 256, {}, {}, 1},
        {"a bad sector read again after a find counts once", 8192, 8192, 100, 101, ntfs_at(10, 4),
         {record("NTFS", 10, 14)}, 1},
        {"a disk shorter than the drive", 4096, 8192, 0, 0, ntfs_at(2048, 9),
         {record("NTFS", 2048, 2057)}, 4096},
        {"a bad sector in a later block", 2 * block, 2 * block, block + 300, block + 301,
         ntfs_at(block + 305, 9), {record("NTFS", block + 305, block + 314)}, 1},
        {"a bad sector in the chunk across a block boundary", 2 * block, 2 * block, block + 10,
         block + 11, ntfs_at(block - 5, 9) + ntfs_at(block + 20, 9),
         {record("NTFS", block - 5, block + 4), record("NTFS", block + 20, block + 29)}, 1},
    };
    for (const damage_case& c : cases) {
        bytes disk(c.disk_sectors * sector, 0);
        for (const placed_sector& p : c.placed)
            std::copy(p.content.begin(), p.content.end(), disk.begin() + p.number * sector);
        const test_support::damaged_image image(disk, {{c.bad_first, c.bad_end}});

        partition_repair_c worker;
        EXPECT_EQ(worker.scan(image_drive(0, c.drive_sectors * sector)), 0) << c.name;
        EXPECT_EQ(worker.found(), c.expected) << c.name;
        EXPECT_EQ(worker.unread_sectors(), c.unread) << c.name;
        EXPECT_EQ(worker.complete(), c.unread == 0) << c.name;
        EXPECT_EQ(worker.progress(), 1.0) << c.name;
    }
}

TEST(partition_scan, records_nothing_on_a_disk_of_size_zero)
{
    scratch_dir dir;
    make_image(dir.file("disk.img"), 4096, ntfs_at(0, 9) + ntfs_at(600, 9));
    test_support::use_disks({dir.file("disk.img")});
    partition_repair_c worker;
    EXPECT_EQ(worker.scan(image_drive(0, 0)), 0);
    EXPECT_TRUE(worker.found().isEmpty());
}

TEST(partition_scan, fails_without_progress_when_the_disk_cannot_be_opened)
{
    scratch_dir dir;
    test_support::use_disks({dir.file("missing.img")});
    partition_repair_c worker;
    ASSERT_EQ(worker.set_drive(image_drive(0, 1 << 20)), 0);
    run_to_its_end(worker);
    EXPECT_EQ(worker.scan(image_drive(0, 1 << 20)), -1);
    EXPECT_TRUE(worker.found().isEmpty());
    EXPECT_EQ(worker.progress(), 0.0);
}

// The drive list's record of a 64 GiB disk: the scan has far to go after
// its first find, so a stop on that find lands long before the end. It is
// the one part of a split image, whose parts do not tell their holes, so
// the search reads all of it.
TEST(partition_scan, stop_ends_the_run_and_keeps_what_was_found)
{
    scratch_dir dir;
    const std::string big = dir.file("big.001");
    test_support::make_sparse_file(big, uint64_t(64) << 30);
    for (const placed_sector& p : fat32_at(2048, 1000) + fat32_at(100000, 1000))
        test_support::write_bytes(big, p.number * sector, p.content);
    const drive_item_s drive = only_disk(big);
    ASSERT_FALSE(drive.path.isEmpty());

    partition_repair_c worker;
    QObject::connect(&worker, &partition_repair_c::partition_found, &worker, [&worker] {
        QList<partition_item_s> seen = worker.found();
        ASSERT_FALSE(seen.isEmpty());
        worker.stop();
        QCoreApplication::exit();
    });
    ASSERT_EQ(worker.set_drive(drive), 0);
    worker.start();
    QCoreApplication::exec();

    EXPECT_FALSE(worker.isRunning());
    const QList<partition_item_s> kept = worker.found();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.front(), record("FAT32", 2048, 3047));
    EXPECT_LT(worker.progress(), 1.0);
    EXPECT_FALSE(worker.complete()) << "a stopped search did not read the whole disk";

    // A stopped worker scans in full on its next start.
    const std::string small = dir.file("small.img");
    make_image(small, 8192, fat32_at(4000, 100));
    ASSERT_EQ(worker.set_drive(only_disk(small)), 0);
    worker.start();
    worker.wait();
    EXPECT_EQ(worker.found(), QList<partition_item_s>{record("FAT32", 4000, 4099)});
    EXPECT_EQ(worker.progress(), 1.0);
    EXPECT_TRUE(worker.complete());
}

// Back-to-back partitions make the worker append as fast as it reads; every
// copy the reader takes meanwhile must be a prefix of the final list.
TEST(partition_scan, readers_see_a_consistent_list_while_the_worker_appends)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    const uint64_t partitions = 1000;
    bytes content((2 * partitions + 2048) * sector, 0);
    QList<partition_item_s> expected;
    for (uint64_t k = 1; k <= partitions; ++k) {
        const bytes boot = fat32_boot_sector("MSWIN4.1", 2);
        const bytes fsinfo = signature_sector();
        std::copy(boot.begin(), boot.end(), content.begin() + 2 * k * sector);
        std::copy(fsinfo.begin(), fsinfo.end(), content.begin() + (2 * k + 1) * sector);
        expected.append(record("FAT32", 2 * k, 2 * k + 1));
    }
    write_file(image, content);
    test_support::use_disks({image});

    partition_repair_c worker;
    ASSERT_EQ(worker.set_drive(image_drive(0, content.size())), 0);
    run_to_its_end(worker, [&] {
        const QList<partition_item_s> seen = worker.found();
        ASSERT_LE(seen.size(), expected.size());
        ASSERT_EQ(seen, expected.first(seen.size()));
    });
    EXPECT_EQ(worker.found(), expected);
    EXPECT_EQ(worker.found_count(), expected.size());
}

} // namespace

// A search stopped at every find and started again from its state file
// finds what one run finds, a container waiting for its end included; one
// that ended lists the same without reading again, even a disk wiped since.
// A state file of another disk, or a damaged one, is refused.
TEST(partition_scan, goes_on_from_its_state_file_where_it_stopped)
{
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    const uint64_t disk_sectors = 200000;
    bytes luks1(sector, 0);
    for (size_t i = 0; i < 8; ++i)
        luks1[i] = uint8_t("LUKS\xBA\xBE\x00\x01"[i]);
    make_image(image, disk_sectors,
               ntfs_at(2048, 999) + std::vector<placed_sector>{{4096, luks1}} + ntfs_at(8192, 999) +
                   fat32_at(20000, 1000));
    test_support::use_disks({image});
    const drive_item_s drive = image_drive(0, disk_sectors * sector);
    const QList<partition_item_s> expected = {record("NTFS", 2048, 3047), {QStringLiteral("LUKS"), 0x83, 4096, 8191},
                                              record("NTFS", 8192, 9191), record("FAT32", 20000, 20999)};
    partition_repair_c one_run;
    ASSERT_EQ(one_run.scan(drive), 0);
    ASSERT_EQ(one_run.found(), expected);

    const std::string state = dir.file("search.state");
    partition_repair_c worker;
    worker.keep_state_in(state);
    // Partitions a run lists again from the state file do not stop it.
    std::set<uint64_t> seen;
    QObject::connect(
        &worker, &partition_repair_c::partition_found, &worker,
        [&] {
            if (seen.insert(worker.found().back().start_sector).second)
                worker.control().stop(1);
        },
        Qt::DirectConnection);
    int runs = 0;
    for (; !worker.complete() && runs < 10; ++runs) {
        worker.control().stop(0);
        ASSERT_EQ(worker.scan(drive), 0) << worker.refusal().toStdString();
    }
    EXPECT_GE(runs, 4) << "each find stopped the search";
    EXPECT_EQ(worker.found(), expected);

    make_image(image, disk_sectors, {});
    partition_repair_c after_wipe;
    after_wipe.keep_state_in(state);
    ASSERT_EQ(after_wipe.scan(drive), 0);
    EXPECT_EQ(after_wipe.found(), expected) << "an ended search read the disk again";
    EXPECT_TRUE(after_wipe.complete());

    const std::vector<uint8_t> kept = test_support::read_file(state);
    struct refused {
        const char* name;
        drive_item_s drive;
        size_t cut; // bytes of the state file left
        const char* why;
    } cases[] = {
        {"another disk", image_drive(0, (disk_sectors - 1) * sector), kept.size(), "not of this one"},
        {"cut short", drive, kept.size() - 3, "is damaged"},
    };
    for (const refused& c : cases) {
        write_file(state, bytes(kept.begin(), kept.begin() + ptrdiff_t(c.cut)));
        partition_repair_c refusing;
        refusing.keep_state_in(state);
        EXPECT_EQ(refusing.scan(c.drive), -1) << c.name;
        EXPECT_TRUE(refusing.refusal().contains(QLatin1String(c.why))) << c.name << ": "
                                                                         << refusing.refusal().toStdString();
        EXPECT_TRUE(refusing.found().isEmpty()) << c.name;
    }
    test_support::use_disks({});
}
