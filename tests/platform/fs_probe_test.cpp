#include "volume_fixtures.h"

#include "file_source.h"
#include "platform/fs/exfat_boot_region.h"
#include "platform/fs/probe.h"
#include "platform/bytes/little_endian.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

using platform::detail::fs_info;
using platform::detail::probe_file_system;
using test_support::output_of;
using test_support::file_source;
using test_support::run;
using test_support::scratch_dir;

// The whole image as the volume.
file_source image_source(const std::string& image)
{
    return file_source(image, 0, std::filesystem::file_size(image));
}

fs_info probe(const std::string& image, bool* known = nullptr)
{
    fs_info info;
    file_source volume = image_source(image);
    const bool k = probe_file_system(volume, info);
    if (known)
        *known = k;
    return info;
}

// Runs a formatting `command` on the image `$I`, quietly.
int format(const std::string& command, const std::string& image)
{
    return run(std::regex_replace(command, std::regex("\\$I"), "'" + image + "'") + " >/dev/null 2>&1");
}

// The serial blkid reads from the image, in the form the probe gives it: hex
// bytes as stored. blkid shows a UUID in its bytes' order, and the serial
// numbers of NTFS, exFAT and FAT as little-endian numbers, most significant
// byte first.
std::string blkid_serial(const std::string& image, bool number)
{
    std::string hex;
    for (char c : output_of("blkid -o value -s UUID '" + image + "'"))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += char(std::tolower(static_cast<unsigned char>(c)));
    if (!number)
        return hex;
    std::string stored;
    for (size_t i = hex.size(); i >= 2; i -= 2)
        stored += hex.substr(i - 2, 2);
    return stored;
}

TEST(fs_probe, fat_volumes_match_sleuthkit_and_mtools)
{
    if (const std::string tool = fat_fixture::missing_tool(); !tool.empty())
        return test_support::skip_missing(tool);
    const struct {
        const char* options;
        unsigned mib;
        const char* file_system;
    } cases[] = {
        {"-F 12 -n SMALL12", 2, "FAT"},
        {"-F 16 -n MID16", 20, "FAT"},
        {"-F 16 -S 4096 -s 1 -n WIDE", 40, "FAT"},
        {"-F 32 -s 1 -n BIG32", 40, "FAT32"},
        {"-F 32 -s 2", 80, "FAT32"}, // no label at all
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string image = dir.file("fat.img");
        ASSERT_TRUE(fat_fixture::make(image, c.mib, c.options));
        const fat_fixture::facts expected = fat_fixture::oracle(image);
        bool known = false;
        const fs_info info = probe(image, &known);
        EXPECT_TRUE(known);
        EXPECT_EQ(info.file_system, c.file_system);
        EXPECT_EQ(info.label, expected.label);
        EXPECT_EQ(info.total_bytes, expected.total_bytes);
        EXPECT_EQ(info.free_bytes, expected.free_bytes);
    }
}

// Byte offset of the root directory label entry of a FAT16 image made by mkfs.fat.
uint64_t fat16_root_offset(const std::string& image)
{
    const auto bs = test_support::read_bytes(image, 0, 512);
    const uint64_t bps = platform::le16(&bs[11]);
    const uint64_t reserved = platform::le16(&bs[14]);
    const uint64_t fat_sectors = platform::le16(&bs[22]);
    return (reserved + bs[16] * fat_sectors) * bps;
}

TEST(fs_probe, fat_label_is_the_root_entry_then_the_boot_sector)
{
    if (const std::string tool = fat_fixture::missing_tool(); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    const std::string image = dir.file("label.img");
    ASSERT_TRUE(fat_fixture::make(image, 20, "-F 16 -n ROOTNAME"));
    // The boot sector's copy says something else: the root entry wins.
    test_support::write_bytes(image, 0x2B, {'B', 'O', 'O', 'T', 'N', 'A', 'M', 'E', ' ', ' ', ' '});
    EXPECT_EQ(probe(image).label, "ROOTNAME");
    // Without the root entry the boot sector's label shows.
    const uint64_t root = fat16_root_offset(image);
    ASSERT_EQ(test_support::read_bytes(image, root + 11, 1)[0], 0x08);
    test_support::write_bytes(image, root, {0xE5});
    EXPECT_EQ(probe(image).label, "BOOTNAME");
}

TEST(fs_probe, looping_fat32_root_chain_ends)
{
    if (const std::string tool = fat_fixture::missing_tool(); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    const std::string image = dir.file("loop.img");
    ASSERT_TRUE(fat_fixture::make(image, 40, "-F 32 -s 1 -n LOOPED"));
    const auto bs = test_support::read_bytes(image, 0, 512);
    const uint64_t reserved = platform::le16(&bs[14]);
    const uint64_t fat_sectors = platform::le32(&bs[36]);
    const uint64_t root = (reserved + 2 * fat_sectors) * 512; // root cluster 2
    // Root: every entry a deleted one, and its cluster chained to itself.
    std::vector<uint8_t> deleted(512, 0x20);
    for (size_t i = 0; i < deleted.size(); i += 32)
        deleted[i] = 0xE5;
    test_support::write_bytes(image, root, deleted);
    test_support::write_bytes(image, reserved * 512 + 2 * 4, {2, 0, 0, 0});
    const fs_info info = probe(image);
    EXPECT_EQ(info.file_system, "FAT32");
    EXPECT_EQ(info.label, "LOOPED") << "from the boot sector";
}

TEST(fs_probe, reads_stay_inside_the_volume)
{
    if (const std::string tool = fat_fixture::missing_tool(); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    const std::string image = dir.file("cut.img");
    ASSERT_TRUE(fat_fixture::make(image, 20, "-F 16 -n CUT"));
    // A partition cut short of its own FAT: the boot sector still names the file system.
    file_source cut(image, 0, 8192);
    fs_info info;
    ASSERT_TRUE(probe_file_system(cut, info));
    EXPECT_EQ(info.file_system, "FAT");
    EXPECT_EQ(info.label, "CUT");
    EXPECT_EQ(info.free_bytes, 0u);
    EXPECT_LE(cut.furthest, 8192u);
}

TEST(fs_probe, unknown_content_is_no_file_system)
{
    scratch_dir dir;
    const std::string image = dir.file("blank.img");
    test_support::make_sparse_file(image, 1 << 20);
    bool known = true;
    const fs_info info = probe(image, &known);
    EXPECT_FALSE(known);
    EXPECT_TRUE(info.file_system.empty());
    test_support::write_bytes(image, 510, {0x55, 0xAA});
    probe(image, &known);
    EXPECT_FALSE(known);
    fs_info tiny;
    file_source hundred_bytes(image, 0, 100);
    EXPECT_FALSE(probe_file_system(hundred_bytes, tiny));
}

file_source sample_source()
{
    return file_source(ntfs_fixture::sample_image(), ntfs_fixture::sample_start, ntfs_fixture::sample_length());
}

uint64_t clear_bits_of(const std::vector<uint8_t>& bitmap, uint64_t bits)
{
    uint64_t clear = 0;
    for (uint64_t i = 0; i < bits; ++i)
        clear += !(bitmap[i / 8] >> (i % 8) & 1);
    return clear;
}

TEST(fs_probe, ntfs_sample_matches_sleuthkit)
{
    if (const std::string tool = test_support::missing_program({"fsstat", "icat"}); !tool.empty())
        return test_support::skip_missing(tool);
    const std::string& image = ntfs_fixture::sample_image();
    const std::string stat = output_of("fsstat -o 128 '" + image + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stat, m, std::regex("Volume Name: ([^\\n]*)")));
    const std::string name = m[1];
    ASSERT_TRUE(std::regex_search(stat, m, std::regex("Cluster Size: (\\d+)")));
    const uint64_t cluster = std::stoull(m[1]);
    ASSERT_TRUE(std::regex_search(stat, m, std::regex("Total Cluster Range: 0 - (\\d+)")));
    const uint64_t clusters = std::stoull(m[1]) + 1;
    scratch_dir dir;
    const std::string bitmap_file = dir.file("bitmap");
    ASSERT_EQ(run("icat -o 128 '" + image + "' 6 > '" + bitmap_file + "'"), 0);
    const uint64_t free_clusters = clear_bits_of(test_support::read_file(bitmap_file), clusters);

    fs_info info;
    file_source sample = sample_source();
    ASSERT_TRUE(probe_file_system(sample, info));
    EXPECT_EQ(info.file_system, "NTFS");
    EXPECT_EQ(info.label, name);
    EXPECT_EQ(info.total_bytes, clusters * cluster);
    EXPECT_EQ(info.free_bytes, free_clusters * cluster);
    EXPECT_GT(info.free_bytes, 0u);
}

// The blocks of `unit` bytes sleuthkit's blkls lists as unallocated, joined.
std::vector<platform::byte_run> unallocated_runs(const std::string& arguments, uint64_t unit)
{
    std::vector<platform::byte_run> runs;
    std::istringstream lines(output_of("blkls -l " + arguments));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos || line.substr(bar) != "|f")
            continue;
        const uint64_t offset = std::stoull(line.substr(0, bar)) * unit;
        if (!runs.empty() && runs.back().offset + runs.back().length == offset)
            runs.back().length += unit;
        else
            runs.push_back({offset, unit});
    }
    return runs;
}

TEST(fs_probe, free_runs_are_the_blocks_sleuthkit_finds_unallocated)
{
    if (const std::string tool = test_support::missing_program({"mkfs.fat", "mcopy", "fsstat", "blkls"}); !tool.empty())
        return test_support::skip_missing(tool);
    scratch_dir dir;
    // A deleted file leaves a hole between the folder and the file after it.
    const std::string image = dir.file("fat.img");
    ASSERT_TRUE(fat_fixture::make(image, 20, "-F 16"));
    ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 mdel -i '" + image + "' ::/sub/big.bin"), 0);
    std::vector<platform::byte_run> runs;
    file_source fat = image_source(image);
    ASSERT_TRUE(platform::detail::free_runs(fat, runs));
    EXPECT_EQ(runs, unallocated_runs("'" + image + "'", 512));
    EXPECT_GT(runs.size(), 1u);

    file_source ntfs = sample_source();
    ASSERT_TRUE(platform::detail::free_runs(ntfs, runs));
    EXPECT_EQ(runs, unallocated_runs("-o 128 '" + ntfs_fixture::sample_image() + "'", 4096));

    const std::vector<uint8_t> zeros(1 << 20, 0);
    platform::memory_source nothing(zeros);
    EXPECT_FALSE(platform::detail::free_runs(nothing, runs));
    EXPECT_TRUE(runs.empty());
}

TEST(fs_probe, ntfs_with_a_torn_bitmap_record_still_names_itself)
{
    file_source sample = sample_source();
    fs_info intact;
    ASSERT_TRUE(probe_file_system(sample, intact));
    // Record 6 lies 6 KiB into the MFT; tear its first sector by changing the
    // sector's last two bytes, as a write cut short leaves it.
    uint8_t bs[512];
    ASSERT_TRUE(sample.read(0, bs, sizeof bs));
    const uint64_t mft = platform::le64(bs + 0x30);
    const uint64_t torn_at = mft * 4096 + 6 * 1024 + 510;
    // The sample with the two bytes at `torn_at` changed.
    class torn_source final : public platform::byte_source {
    public:
        torn_source(platform::byte_source& inner, uint64_t torn_at) : inner_(inner), torn_at_(torn_at) {}
        bool read(uint64_t offset, void* buffer, size_t size) override
        {
            if (!inner_.read(offset, buffer, size))
                return false;
            for (uint64_t at = torn_at_; at < torn_at_ + 2; ++at)
                if (at >= offset && at < offset + size)
                    static_cast<uint8_t*>(buffer)[at - offset] ^= 0xFF;
            return true;
        }
        uint64_t size() const override { return inner_.size(); }

    private:
        platform::byte_source& inner_;
        uint64_t torn_at_;
    } torn_sample(sample, torn_at);
    fs_info torn;
    ASSERT_TRUE(probe_file_system(torn_sample, torn));
    EXPECT_EQ(torn.file_system, "NTFS");
    EXPECT_EQ(torn.label, intact.label);
    EXPECT_EQ(torn.total_bytes, intact.total_bytes);
    EXPECT_EQ(torn.free_bytes, 0u);
}

// Another source with the bytes of some ranges read as zeros.
class blanked_source final : public platform::byte_source {
public:
    blanked_source(platform::byte_source& inner, std::vector<std::pair<uint64_t, uint64_t>> ranges)
        : inner_(inner), ranges_(std::move(ranges)) {}
    bool read(uint64_t offset, void* buffer, size_t size) override
    {
        if (!inner_.read(offset, buffer, size))
            return false;
        for (auto [first, end] : ranges_)
            for (uint64_t at = std::max(first, offset); at < std::min(end, offset + size); ++at)
                static_cast<uint8_t*>(buffer)[at - offset] = 0;
        return true;
    }
    uint64_t size() const override { return inner_.size(); }

private:
    platform::byte_source& inner_;
    std::vector<std::pair<uint64_t, uint64_t>> ranges_;
};

TEST(fs_probe, ntfs_with_a_damaged_first_sector_is_known_by_its_backup)
{
    file_source sample = sample_source();
    fs_info intact;
    ASSERT_TRUE(probe_file_system(sample, intact));
    const uint64_t last = sample.size() - 512;
    const struct {
        const char* what;
        std::vector<std::pair<uint64_t, uint64_t>> blank;
        bool known;
    } rows[] = {
        {"first sector blank", {{0, 512}}, true},
        {"only the signature gone", {{510, 512}}, true},
        {"both boot sectors blank", {{0, 512}, {last, last + 512}}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        blanked_source damaged(sample, r.blank);
        fs_info info;
        EXPECT_EQ(probe_file_system(damaged, info), r.known);
        EXPECT_EQ(info.file_system, r.known ? "NTFS" : "");
        EXPECT_EQ(info.label, r.known ? intact.label : "");
        EXPECT_EQ(info.total_bytes, r.known ? intact.total_bytes : 0u);
        EXPECT_EQ(info.free_bytes, r.known ? intact.free_bytes : 0u);
    }
}

// A minimal exFAT volume of 5,000 512-byte clusters, 10 percent in use by the
// boot sector. Its 625-byte bitmap takes clusters 2 and 3 (or 2 and 9 when
// fragmented); the root directory is cluster 4. 12 clusters are in use.
enum class bitmap_entry { contiguous, fragmented, missing };

std::vector<uint8_t> exfat_volume(bitmap_entry bitmap)
{
    constexpr uint32_t fat_sector = 24, heap_sector = 72, clusters = 5000;
    std::vector<uint8_t> v((heap_sector + clusters) * 512, 0);
    auto put32 = [&](size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = uint8_t(x >> (8 * i));
    };
    v[0] = 0xEB, v[1] = 0x76, v[2] = 0x90;
    std::memcpy(&v[3], "EXFAT   ", 8);
    put32(0x48, heap_sector + clusters); // volume length, sectors
    put32(0x50, fat_sector);
    put32(0x54, heap_sector - fat_sector);
    put32(0x58, heap_sector);
    put32(0x5C, clusters);
    put32(0x60, 4); // root directory cluster
    v[0x6C] = 9, v[0x6D] = 0, v[0x6E] = 1, v[0x70] = 10;
    v[510] = 0x55, v[511] = 0xAA;
    auto fat = [&](uint32_t c, uint32_t next) { put32(fat_sector * 512 + 4 * c, next); };
    auto cluster = [](uint32_t c) { return size_t(heap_sector * 512 + (c - 2) * 512); };
    const uint32_t second = bitmap == bitmap_entry::fragmented ? 9 : 3;
    fat(2, second), fat(second, 0xFFFFFFFF), fat(4, 0xFFFFFFFF);
    v[cluster(2)] = 0x0F; // clusters 2-5
    v[cluster(2) + 1] = 0xFF;
    uint8_t* root = &v[cluster(4)];
    const char16_t label[] = u"Cam\u00e9ra";
    root[0] = 0x83, root[1] = 6;
    std::memcpy(root + 2, label, 12);
    if (bitmap != bitmap_entry::missing) {
        root[32] = 0x81;
        put32(cluster(4) + 32 + 20, 2);
        put32(cluster(4) + 32 + 24, (clusters + 7) / 8);
    }
    // Sector 11 repeats the region's checksum.
    const uint32_t sum = exfat::boot_checksum(v.data(), 512);
    for (size_t at = 11 * 512; at < 12 * 512; at += 4)
        put32(at, sum);
    return v;
}

// The serial each Windows file system keeps in its boot sector, read as
// blkid reads it; a FAT volume without an extended boot record has none.
TEST(fs_probe, boot_sector_serials_are_the_ones_blkid_reads)
{
    if (const std::string tool = test_support::missing_program({"mkfs.fat", "mkfs.exfat", "mkntfs", "blkid"});
        !tool.empty())
        return test_support::skip_missing(tool);
    const struct {
        std::string command; // formats the image `$I`
        unsigned mib;
        const char* serial; // as the probe gives it, when known beforehand
    } cases[] = {
        {"mkfs.fat -F 12 -i 1234ABCD $I", 2, "cdab3412"},
        {"mkfs.fat -F 32 -s 1 -i 0BADF00D $I", 40, "0df0ad0b"},
        {"mkfs.exfat $I", 8, nullptr},
        {"mkntfs -F -Q -q $I", 8, nullptr},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string image = dir.file("volume.img");
        test_support::make_sparse_file(image, uint64_t(c.mib) << 20);
        ASSERT_EQ(format(c.command, image), 0);
        const fs_info info = probe(image);
        EXPECT_EQ(info.serial.size(), c.command.starts_with("mkntfs") ? 16u : 8u);
        EXPECT_EQ(info.serial, blkid_serial(image, true));
        if (c.serial) {
            EXPECT_EQ(info.serial, c.serial);
        }
    }
    // Without the extended boot record's signature the volume id beside it is not one.
    const std::string image = dir.file("no_record.img");
    test_support::make_sparse_file(image, 2 << 20);
    ASSERT_EQ(format("mkfs.fat -F 12 -i 1234ABCD $I", image), 0);
    test_support::write_bytes(image, 0x26, {0x00});
    const fs_info info = probe(image);
    EXPECT_EQ(info.file_system, "FAT");
    EXPECT_EQ(info.serial, "");
}

TEST(fs_probe, exfat_free_space_from_a_contiguous_bitmap_else_the_boot_sector)
{
    scratch_dir dir;
    const std::string image = dir.file("exfat.img");
    const struct {
        bitmap_entry bitmap;
        uint64_t free_clusters;
    } cases[] = {
        {bitmap_entry::contiguous, 5000 - 12},
        {bitmap_entry::fragmented, 5000 * 90 / 100},
        {bitmap_entry::missing, 5000 * 90 / 100},
    };
    for (const auto& c : cases) {
        test_support::make_sparse_file(image, 0);
        test_support::write_bytes(image, 0, exfat_volume(c.bitmap));
        const fs_info info = probe(image);
        EXPECT_EQ(info.file_system, "exFAT");
        EXPECT_EQ(info.label, "Cam\xc3\xa9ra");
        EXPECT_EQ(info.total_bytes, 5000u * 512);
        EXPECT_EQ(info.free_bytes, c.free_clusters * 512) << int(c.bitmap);
    }
}

} // namespace

// What Linux disks hold beside NTFS and FAT, made by each one's own tool:
// named as blkid names them, with the label and the size the tool gave.
TEST(fs_probe, linux_file_systems_are_named_with_their_label_and_size)
{
    struct made_by {
        const char* tool;
        std::string command; // formats the image `$I`
        uint64_t size;
        const char* name;
        const char* label;
        bool serial; // the probe gives its UUID
    };
    const made_by cases[] = {
        {"mkfs.ext2", "mkfs.ext2 -q -L two $I", 16 << 20, "ext2", "two", true},
        {"mkfs.ext3", "mkfs.ext3 -q -L three $I", 16 << 20, "ext3", "three", true},
        {"mkfs.ext4", "mkfs.ext4 -q -L 'root fs' $I", 32 << 20, "ext4", "root fs", true},
        {"mkfs.btrfs", "mkfs.btrfs -q -L data $I", 128 << 20, "btrfs", "data", true},
        {"mkfs.xfs", "mkfs.xfs -q -L xfs1 $I", 300 << 20, "XFS", "xfs1", true},
        {"mkswap", "mkswap -L swp $I", 8 << 20, "swap", "swp", false},
        {"cryptsetup", "echo pw | cryptsetup luksFormat -q --type luks2 --label vault --pbkdf pbkdf2"
                       " --pbkdf-force-iterations 1000 $I",
         32 << 20, "LUKS", "vault", false},
    };
    for (const made_by& c : cases) {
        if (!test_support::can_check_with(c.tool))
            continue;
        scratch_dir dir;
        const std::string image = dir.file("volume.img");
        test_support::make_sparse_file(image, c.size);
        ASSERT_EQ(format(c.command, image), 0) << c.command;
        bool known = false;
        const fs_info info = probe(image, &known);
        EXPECT_TRUE(known) << c.name;
        EXPECT_EQ(info.file_system, c.name);
        EXPECT_EQ(info.label, c.label) << c.name;
        EXPECT_EQ(info.total_bytes, c.size) << c.name;
        EXPECT_LE(info.free_bytes, info.total_bytes) << c.name;
        if (test_support::have_program("blkid")) {
            EXPECT_EQ(output_of("blkid -o value -s LABEL '" + image + "'"), std::string(c.label) + "\n") << c.name;
            EXPECT_EQ(info.serial, c.serial ? blkid_serial(image, false) : "") << c.name;
            EXPECT_EQ(info.serial.size(), c.serial ? 32u : 0u) << c.name;
        }
    }
}

// An ext4's free space is what its own superblock counts, as dumpe2fs reads it.
TEST(fs_probe, ext4_free_space_is_its_free_block_count)
{
    if (!test_support::can_check_with("dumpe2fs"))
        return;
    scratch_dir dir;
    const std::string image = dir.file("ext4.img");
    test_support::make_sparse_file(image, 64 << 20);
    ASSERT_EQ(run("mkfs.ext4 -q -b 4096 '" + image + "' && head -c 5000000 /dev/urandom > '" + dir.file("f") +
                  "' && debugfs -w -R 'write " + dir.file("f") + " f' '" + image + "' >/dev/null 2>&1"),
              0);
    const std::string free_blocks = output_of("dumpe2fs -h '" + image + "' 2>/dev/null | sed -n 's/^Free blocks: *//p'");
    ASSERT_FALSE(free_blocks.empty());
    EXPECT_EQ(probe(image).free_bytes, std::stoull(free_blocks) * 4096);
}

// A physical volume of LVM2 is known by its label in one of the first four
// sectors, and its size by the header the label points at.
TEST(fs_probe, an_lvm2_physical_volume_by_its_label)
{
    scratch_dir dir;
    const std::string image = dir.file("pv.img");
    test_support::make_sparse_file(image, 4 << 20);
    std::vector<uint8_t> label(512, 0);
    std::memcpy(label.data(), "LABELONE", 8);
    platform::put_le64(label.data() + 8, 1);  // the sector it lies in
    platform::put_le32(label.data() + 20, 32); // where the volume's header starts
    std::memcpy(label.data() + 24, "LVM2 001", 8);
    std::memcpy(label.data() + 32, "0123456789abcdef0123456789abcdef", 32);
    platform::put_le64(label.data() + 64, 4 << 20);
    test_support::write_bytes(image, 512, label);
    bool known = false;
    const fs_info info = probe(image, &known);
    EXPECT_TRUE(known);
    EXPECT_EQ(info.file_system, "LVM2");
    EXPECT_EQ(info.total_bytes, 4u << 20);

    // The same label in a sector other than the one it names is none.
    test_support::write_bytes(image, 512, std::vector<uint8_t>(512, 0));
    test_support::write_bytes(image, 1024, label);
    probe(image, &known);
    EXPECT_FALSE(known);
}
