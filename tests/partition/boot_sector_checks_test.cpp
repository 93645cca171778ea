/*
 * Tests the boot-sector recognisers on hand-built sectors, each patched to break one rule at a
 * time. is_ntfs_boot_sector and is_fat32_boot_sector get two-sector buffers, find_boot_sector gets
 * buffers of several sectors, and volume_start gets hits at chosen positions with a reader that
 * shows a FAT in at most one sector. Each table case carries a name that its failure message
 * reports.
 */
#include "partition/boot_sector_checks.h"

#include "disk_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// The tested sector followed by the sector after it.
bytes two_sectors(const bytes& first, const bytes& second)
{
    // The FAT32 check also reads the next sector, so every tested sector needs its follower in the
    // same buffer.
    bytes b = first;
    b.insert(b.end(), second.begin(), second.end());
    return b;
}

struct boot_sector_case {
    const char* name;
    bytes sectors;
    bool ntfs;
    bool fat32;
};

TEST(boot_sector_checks, accept_only_the_signatures_they_name)
{
    bytes ntfs_without_55aa = ntfs_boot_sector(100);
    ntfs_without_55aa[511] = 0;
    bytes ntfs_name_shifted = ntfs_boot_sector(100);
    std::memcpy(ntfs_name_shifted.data() + 3, "NTFS   X", 8);

    // The expected values fix the rules. NTFS needs 55 AA and its name padded with spaces, and
    // accepts a zeroed next sector. FAT32 compares only the first five OEM letters, with case, and
    // needs 55 AA on the following sector.
    const boot_sector_case cases[] = {
        {"ntfs", two_sectors(ntfs_boot_sector(100), bytes(sector, 0)), true, false},
        {"ntfs without 55 AA", two_sectors(ntfs_without_55aa, signature_sector()), false, false},
        {"ntfs name not padded with spaces", two_sectors(ntfs_name_shifted, signature_sector()), false, false},
        {"MSWIN4.1", two_sectors(fat32_boot_sector("MSWIN4.1", 100), signature_sector()), false, true},
        {"MSDOS5.0", two_sectors(fat32_boot_sector("MSDOS5.0", 100), signature_sector()), false, true},
        {"only five letters compared", two_sectors(fat32_boot_sector("MSDOSxyz", 100), signature_sector()), false, true},
        {"lower case msdos", two_sectors(fat32_boot_sector("msdos5.0", 100), signature_sector()), false, false},
        {"mkfs.fat", two_sectors(fat32_boot_sector("mkfs.fat", 100), signature_sector()), false, false},
        {"fat32 whose next sector lacks 55 AA", two_sectors(fat32_boot_sector("MSWIN4.1", 100), bytes(sector, 0)), false, false},
        {"zeros", bytes(2 * sector, 0), false, false},
    };
    for (const boot_sector_case& c : cases) {
        EXPECT_EQ(is_ntfs_boot_sector(c.sectors.data()), c.ntfs) << c.name;
        EXPECT_EQ(is_fat32_boot_sector(c.sectors.data()), c.fat32) << c.name;
    }
}

TEST(boot_sector_checks, a_hit_carries_the_count_of_its_file_system)
{
    // Sector 0 stays zeros; the FAT32 sector sits at index 1 with its signature sector at index 2,
    // so a search over 3 sectors can read each tested sector's follower.
    bytes buffer(4 * sector, 0);
    const bytes fat = fat32_boot_sector("MSWIN4.1", 500000);
    std::copy(fat.begin(), fat.end(), buffer.begin() + sector);
    const bytes fsinfo = signature_sector();
    std::copy(fsinfo.begin(), fsinfo.end(), buffer.begin() + 2 * sector);

    // Sector 0 is all zeros, so the first hit is at index 1, carrying the FAT32 field's 500000.
    auto hit = find_boot_sector(buffer.data(), 3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 1u);
    EXPECT_STREQ(hit->file_system, "FAT32");
    EXPECT_EQ(hit->type, 12);
    EXPECT_EQ(hit->count, 500000u);

    const bytes ntfs = ntfs_boot_sector(UINT64_MAX); // the count wraps to 0
    std::copy(ntfs.begin(), ntfs.end(), buffer.begin());
    // With NTFS now at index 0, it is returned ahead of the FAT32 at index 1.
    hit = find_boot_sector(buffer.data(), 3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 0u);
    EXPECT_STREQ(hit->file_system, "NTFS");
    EXPECT_EQ(hit->type, 7);
    EXPECT_EQ(hit->count, 0u);

    // Only the first `testable` sectors are tested.
    EXPECT_FALSE(find_boot_sector(buffer.data() + sector, 0));
}

// An exFAT boot sector of sectors of 2^shift bytes, `length` of them.
bytes exfat_boot_sector(uint8_t shift, uint64_t length)
{
    bytes s(sector, 0);
    std::memcpy(&s[3], "EXFAT   ", 8);
    // Writes `length` little-endian into the 8 bytes at 0x48; the sector-size exponent goes to
    // 0x6C.
    for (int i = 0; i < 8; ++i)
        s[0x48 + i] = uint8_t(length >> (8 * i));
    s[0x6C] = shift;
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

// After the NTFS and FAT32 tests; its length is in sectors of its own size.
TEST(boot_sector_checks, an_exfat_hit_counts_512_byte_sectors)
{
    bytes without_55aa = exfat_boot_sector(9, 1000);
    without_55aa[510] = 0;
    bytes other_name = exfat_boot_sector(9, 1000);
    other_name[10] = 'X';
    // The count is the length in 512-byte sectors. Shift 12 gives 1000 × 8 = 8000, and shifts 13
    // and 8 give no hit. A length that is too long in 512-byte sectors for 64 bits yields count 0.
    const struct {
        const char* name;
        bytes sector0;
        std::optional<uint64_t> count;
    } cases[] = {
        {"512-byte sectors", exfat_boot_sector(9, 1000), 1000},
        {"4096-byte sectors", exfat_boot_sector(12, 1000), 8000},
        {"a length beyond 64 bits of 512-byte sectors", exfat_boot_sector(12, UINT64_MAX / 4), 0},
        {"8192-byte sectors", exfat_boot_sector(13, 1000), std::nullopt},
        {"256-byte sectors", exfat_boot_sector(8, 1000), std::nullopt},
        {"without 55 AA", without_55aa, std::nullopt},
        {"another name", other_name, std::nullopt},
    };
    for (const auto& c : cases) {
        // Only sector 0 is tested; its zeroed follower shows an exFAT hit needs no signature after
        // it.
        const bytes buffer = two_sectors(c.sector0, bytes(sector, 0));
        const std::optional<boot_sector_hit> hit = find_boot_sector(buffer.data(), 1);
        ASSERT_EQ(hit.has_value(), c.count.has_value()) << c.name;
        if (!hit)
            continue;
        EXPECT_STREQ(hit->file_system, "exFAT") << c.name;
        EXPECT_EQ(hit->type, 7) << c.name;
        EXPECT_EQ(hit->count, *c.count) << c.name;
    }
}

// Where the hidden-sectors field names neither place, the first FAT tells:
// `fat_at` is the one sector of the disk that begins a FAT (0: none does).
TEST(volume_start, moves_a_confirmed_backup_back_to_its_volume_start)
{
    // Both hits have a backup 6 sectors in; untabled has hidden sectors 0, moved 2048.
    const boot_sector_hit untabled{0, "FAT32", 12, 69632, 6, 0, 32, 0xF8};
    const boot_sector_hit moved{0, "FAT32", 12, 69632, 6, 2048, 32, 0xF8};
    struct start_case {
        const char* name;
        boot_sector_hit hit;
        uint64_t position;
        uint64_t fat_at;
        uint64_t expected;
    } cases[] = {
        {"a primary names itself", {0, "FAT32", 12, 69632, 6, 4096}, 4096, 0, 4096},
        {"a fat32 backup", {0, "FAT32", 12, 69632, 6, 4096}, 4102, 0, 4096},
        {"a fat32 backup whose hidden sectors disagree", {0, "FAT32", 12, 69632, 6, 0}, 4102, 0, 4102},
        {"a fat32 without a backup", {0, "FAT32", 12, 69632, 0, 4102}, 4102, 0, 4102},
        {"a backup beyond its volume's end", {0, "FAT32", 12, 6, 6, 4096}, 4102, 0, 4102},
        {"a backup before sector 0", {0, "FAT32", 12, 69632, 6, 0}, 3, 0, 3},
        {"a volume without a table", {0, "FAT32", 12, 69632, 6, 0}, 6, 0, 0},
        {"an ntfs backup", {0, "NTFS", 7, 518144, 518143, 128}, 518271, 0, 128},
        {"an ntfs whose count wraps to 0", {0, "NTFS", 7, 0, UINT64_MAX, 0}, 500, 0, 500},
        {"a fat32 backup without hidden sectors, confirmed by its FAT", untabled, 4102, 4128, 4096},
        {"a fat32 primary without hidden sectors, its FAT in place", untabled, 4096, 4128, 4096},
        {"a fat32 without hidden sectors, no FAT where a backup's would be", untabled, 4102, 4134, 4102},
        {"a fat32 backup of a moved volume, confirmed by its FAT", moved, 4102, 4128, 4096},
    };
    // Only sector fat_at reads as a FAT, beginning F8 FF FF 0F. A hit at 4102 with backup 6 is
    // taken to start at 4096 when the FAT lies at 4096 + 32 = 4128. A FAT at 4134 instead keeps
    // 4102.
    bytes fat(sector, 0);
    fat[0] = 0xF8, fat[1] = fat[2] = 0xFF, fat[3] = 0x0F;
    const bytes zeros(sector, 0);
    // Without a FAT: 4102 − 6 = 4096 matches hidden sectors 4096, so 4096 is returned. Hidden 0
    // keeps the position, except that a hit at 6 maps to 0.
    for (const start_case& c : cases) {
        const sector_reader read = [&](uint64_t n) { return n == c.fat_at ? fat.data() : zeros.data(); };
        EXPECT_EQ(volume_start(c.hit, c.position, read), c.expected) << c.name;
    }
}

TEST(boot_sector_checks, a_hit_carries_where_the_backup_lies_and_the_hidden_sectors)
{
    // Hidden sectors 4096 go little-endian as 00 10 at 0x1C; the backup offset is the byte at
    // 0x32.
    bytes fat = two_sectors(fat32_boot_sector("MSWIN4.1", 69632), signature_sector());
    fat[0x1C] = 0x00, fat[0x1D] = 0x10; // hidden sectors 4096
    fat[0x32] = 6;
    std::optional<boot_sector_hit> hit = find_boot_sector(fat.data(), 1);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->backup_offset, 6u);
    EXPECT_EQ(hit->hidden_sectors, 4096u);

    // The NTFS backup offset comes out equal to the count field, 518143; its hidden sectors also
    // come from 0x1C.
    bytes ntfs = two_sectors(ntfs_boot_sector(518143), bytes(sector, 0));
    ntfs[0x1C] = 128;
    hit = find_boot_sector(ntfs.data(), 1);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->backup_offset, 518143u);
    EXPECT_EQ(hit->hidden_sectors, 128u);
}

} // namespace
