/*
 * Checks how sector 0 is built for an MBR. chs_address turns a sector into CHS bytes,
 * fits_partition_table applies the 32-bit limits, and table_partitions and choose_table pick which
 * found partitions get slots. choose_table also says why each left-out partition was left out, and
 * left_out_text gives that reason in words. build_mbr_sector rewrites an old sector 0 in place.
 * The old sector carries a patterned value in every byte, stale slot statuses and no 55 AA, so the
 * tests can see which bytes the writer replaces and which ones it keeps.
 */
#include "partition/mbr_boot_code.h"
#include "partition/mbr_sector.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

platform::disk_geometry geometry(uint32_t heads, uint32_t sectors_per_track)
{
    platform::disk_geometry g;
    g.tracks_per_cylinder = heads;
    g.sectors_per_track = sectors_per_track;
    g.bytes_per_sector = 512;
    return g;
}

// With 255 heads and 63 sectors per track, one cylinder holds 16065 sectors.
const platform::disk_geometry big_disk = geometry(255, 63);

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

partition_item_s ntfs(uint64_t start, uint64_t end)
{
    return {QStringLiteral("NTFS"), 7, start, end};
}

const uint8_t* slot(const uint8_t* sector, int k)
{
    // Slot k's 16 bytes start at 446 + 16k, with the status at byte 0, the type at 4, the first
    // sector at 8 and the count at 12.
    return sector + 446 + 16 * k;
}

TEST(chs_address, encodes_head_sector_and_cylinder_and_saturates_beyond_cylinder1023)
{
    // The bytes are the head, then the sector with cylinder bits 8 and 9 in its top two bits, then
    // the cylinder's low byte. For sector 2048 on a 255×63 disk: cylinder 0, head 2048 / 63 = 32
    // (0x20), sector 2048 mod 63 + 1 = 33 (0x21). Cylinder 256 puts bit 8 into the sector byte,
    // giving 0x41. Anything past cylinder 1023, and a zero geometry, gives FE FF FF.
    struct chs_case {
        uint64_t sector;
        platform::disk_geometry geometry;
        std::array<uint8_t, 3> expected;
    } cases[] = {
        {0, big_disk, {0x00, 0x01, 0x00}},
        {2048, big_disk, {0x20, 0x21, 0x00}},
        {1002048, big_disk, {0x5F, 0x22, 0x3E}},               // head 95, sector 34, cylinder 62
        {256 * 16065, big_disk, {0x00, 0x41, 0x00}},           // cylinder 256: bit 8 in the sector byte
        {1023 * 16065, big_disk, {0x00, 0xC1, 0xFF}},          // the last cylinder CHS can hold
        {1024 * 16065, big_disk, {0xFE, 0xFF, 0xFF}},          // would wrap to cylinder 0
        {uint64_t(UINT32_MAX) + 2048, big_disk, {0xFE, 0xFF, 0xFF}},
        {2048, geometry(64, 32), {0x00, 0x01, 0x01}},
        {2048, geometry(0, 0), {0xFE, 0xFF, 0xFF}},
    };
    for (const chs_case& c : cases)
        EXPECT_EQ(chs_address(c.sector, c.geometry), c.expected) << c.sector;
}

TEST(fits_partition_table, needs_first_sector_and_count_within32_bits)
{
    // Only the first sector and the count must fit in 32 bits, not the end sector, so a first
    // sector of UINT32_MAX with count 1 passes. A count of 2^32 fails, and so does an end before
    // the start.
    EXPECT_TRUE(fits_partition_table(ntfs(UINT32_MAX, UINT32_MAX)));
    EXPECT_TRUE(fits_partition_table(ntfs(0, uint64_t(UINT32_MAX) - 1)));  // count 2^32 - 1
    EXPECT_FALSE(fits_partition_table(ntfs(0, UINT32_MAX)));               // count 2^32
    EXPECT_FALSE(fits_partition_table(ntfs(uint64_t(UINT32_MAX) + 1, uint64_t(UINT32_MAX) + 10)));
    EXPECT_FALSE(fits_partition_table(ntfs(10, 9)));
}

// An old sector 0 with boot code, a disk signature, a stale table and
// statuses 80, 12, 00 in slots 1 to 3.
std::array<uint8_t, 512> old_sector_0()
{
    // Byte i holds i × 7 + 1 wrapped to 8 bits, so a byte that survives the writer can be told
    // from one it wrote.
    std::array<uint8_t, 512> s;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = uint8_t(i * 7 + 1);
    const uint8_t statuses[] = {0x00, 0x80, 0x12, 0x00};
    for (int k = 0; k < 4; ++k)
        s[446 + 16 * k] = statuses[k];
    // 55 AA is cleared so the writer has to put it back.
    s[510] = s[511] = 0;
    return s;
}

TEST(build_mbr_sector, writes_the_slot_of_a_found_partition)
{
    std::array<uint8_t, 512> s = old_sector_0();
    build_mbr_sector(s.data(), {ntfs(2048, 1002048)}, big_disk);
    // Slot 0 should read: status 80, CHS start 20 21 00, type 07, CHS end 5F 22 3E, first sector
    // 2048 (00 08 00 00), and count 1002048 − 2048 + 1 = 1000001 = 0x0F4241, stored as 41 42 0F
    // 00.
    const uint8_t expected[16] = {0x80, 0x20, 0x21, 0x00, 0x07, 0x5F, 0x22, 0x3E,
                                  0x00, 0x08, 0x00, 0x00, 0x41, 0x42, 0x0F, 0x00};
    EXPECT_EQ(std::memcmp(slot(s.data(), 0), expected, 16), 0);
}

TEST(build_mbr_sector, keeps_signature_activates_slot0_only_and_skips_what_does_not_fit)
{
    const std::array<uint8_t, 512> old = old_sector_0();
    std::array<uint8_t, 512> s = old;
    const uint64_t beyond_32_bits = uint64_t(1) << 32;
    // Partitions that fail the 32-bit test take no slot, so the first four that fit fill slots 0
    // to 3 and the last one is left without a slot.
    const QList<partition_item_s> found = {
        ntfs(2048, 4095),
        ntfs(beyond_32_bits, beyond_32_bits + 100),  // first sector does not fit
        {QStringLiteral("FAT32"), 12, 8192, 9999},
        ntfs(10000, 10000 + beyond_32_bits - 1),     // count does not fit
        ntfs(20000, 29999),
        ntfs(30000, 39999),
        ntfs(40000, 49999),                          // a fifth that fits: no slot left
    };
    build_mbr_sector(s.data(), found, big_disk);

    // The boot code is replaced while the six bytes from 440, holding the disk signature, come
    // through from the old sector.
    EXPECT_EQ(std::memcmp(s.data(), mbr_boot_code.data(), mbr_boot_code_bytes), 0);
    EXPECT_EQ(std::memcmp(s.data() + 440, old.data() + 440, 6), 0);
    EXPECT_EQ(s[510], 0x55);
    EXPECT_EQ(s[511], 0xAA);

    // Only slot 0 is made active; the FAT32 count is 9999 − 8192 + 1 = 1808.
    const uint8_t statuses[] = {0x80, 0x00, 0x00, 0x00};
    const uint32_t firsts[] = {2048, 8192, 20000, 30000};
    const uint32_t counts[] = {2048, 1808, 10000, 10000};
    const uint8_t types[] = {7, 12, 7, 7};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(slot(s.data(), k)[0], statuses[k]) << k;
        EXPECT_EQ(slot(s.data(), k)[4], types[k]) << k;
        EXPECT_EQ(le32(slot(s.data(), k) + 8), firsts[k]) << k;
        EXPECT_EQ(le32(slot(s.data(), k) + 12), counts[k]) << k;
    }
}

TEST(table_partitions, keeps_the_first_four_that_fit_and_never_sector_0)
{
    // A file system at sector 0 is dropped before four partitions are counted, so in the last case
    // the partition at 40 still gets the fourth slot.
    const uint64_t beyond_32_bits = uint64_t(1) << 32;
    struct table_case {
        const char* name;
        QList<partition_item_s> found;
        QList<partition_item_s> expected;
    } cases[] = {
        {"nothing found", {}, {}},
        {"only a file system at sector 0", {ntfs(0, 4095)}, {}},
        {"sector 0 left out, the rest kept", {ntfs(0, 4095), ntfs(4096, 8191)}, {ntfs(4096, 8191)}},
        {"beyond 32 bits", {ntfs(beyond_32_bits, beyond_32_bits + 9)}, {}},
        {"a fifth after sector 0 still gets the fourth slot",
         {ntfs(0, 9), ntfs(10, 19), ntfs(20, 29), ntfs(30, 39), ntfs(40, 49), ntfs(50, 59)},
         {ntfs(10, 19), ntfs(20, 29), ntfs(30, 39), ntfs(40, 49)}},
    };
    for (const table_case& c : cases)
        EXPECT_EQ(table_partitions(c.found), c.expected) << c.name;
}

TEST(choose_table, names_why_each_partition_left_out_has_no_slot)
{
    // left_out pairs each left-out partition's index in `found` with its reason. A partition
    // beyond 32 bits that comes after four kept ones is reported as beyond_32_bits, not
    // more_than_four.
    const uint64_t far = uint64_t(1) << 32;
    using enum left_out_reason;
    struct choice_case {
        const char* name;
        QList<partition_item_s> found;
        QList<partition_item_s> kept;
        QList<std::pair<qsizetype, left_out_reason>> left_out;
    } cases[] = {
        {"nothing found", {}, {}, {}},
        {"all kept", {ntfs(10, 19), ntfs(20, 29)}, {ntfs(10, 19), ntfs(20, 29)}, {}},
        {"a file system at sector 0", {ntfs(0, 9), ntfs(10, 19)}, {ntfs(10, 19)}, {{0, at_sector_0}}},
        {"a first sector beyond 32 bits",
         {ntfs(10, 19), ntfs(far, far + 9)}, {ntfs(10, 19)}, {{1, beyond_32_bits}}},
        {"a count beyond 32 bits", {ntfs(10, 10 + far - 1)}, {}, {{0, beyond_32_bits}}},
        {"a fifth and a sixth",
         {ntfs(10, 19), ntfs(20, 29), ntfs(30, 39), ntfs(40, 49), ntfs(50, 59), ntfs(60, 69)},
         {ntfs(10, 19), ntfs(20, 29), ntfs(30, 39), ntfs(40, 49)},
         {{4, more_than_four}, {5, more_than_four}}},
        {"after four, one that would not fit says so",
         {ntfs(10, 19), ntfs(20, 29), ntfs(30, 39), ntfs(40, 49), ntfs(far, far + 9)},
         {ntfs(10, 19), ntfs(20, 29), ntfs(30, 39), ntfs(40, 49)},
         {{4, beyond_32_bits}}},
    };
    for (const choice_case& c : cases) {
        const table_choice got = choose_table(c.found);
        EXPECT_EQ(got.kept, c.kept) << c.name;
        // Only the index and reason of each left-out record are compared.
        QList<std::pair<qsizetype, left_out_reason>> left_out;
        for (const left_out_partition& l : got.left_out)
            left_out.append({l.index, l.reason});
        EXPECT_EQ(left_out, c.left_out) << c.name;
    }
}

TEST(left_out_text, says_each_reason_in_its_own_words)
{
    EXPECT_STREQ(left_out_text(left_out_reason::more_than_four), "more than four");
    EXPECT_STREQ(left_out_text(left_out_reason::beyond_32_bits), "beyond 32-bit sectors");
    EXPECT_STREQ(left_out_text(left_out_reason::at_sector_0),
                 "at sector 0 (a file system without a partition table)");
}

TEST(build_mbr_sector, never_writes_a_slot_at_sector_0)
{
    std::array<uint8_t, 512> s = old_sector_0();
    build_mbr_sector(s.data(), {ntfs(0, 4095), ntfs(4096, 8191)}, big_disk);
    // The sector-0 partition is skipped, so the one at 4096 takes slot 0 and slot 1 stays all
    // zeros.
    EXPECT_EQ(le32(slot(s.data(), 0) + 8), 4096u);
    const uint8_t empty[16] = {};
    EXPECT_EQ(std::memcmp(slot(s.data(), 1), empty, 16), 0);
}

TEST(build_mbr_sector, leaves_unused_slots_empty)
{
    const uint8_t empty[16] = {};
    // For 0 to 3 partitions, every slot from `records` on must be zeroed, although the old sector
    // held patterned bytes there.
    for (int records = 0; records < 4; ++records) {
        std::array<uint8_t, 512> s = old_sector_0();
        QList<partition_item_s> found;
        for (int i = 0; i < records; ++i)
            found.append(ntfs(2048 + 4096 * uint64_t(i), 4095 + 4096 * uint64_t(i)));
        build_mbr_sector(s.data(), found, big_disk);
        for (int k = records; k < 4; ++k)
            EXPECT_EQ(std::memcmp(slot(s.data(), k), empty, 16), 0) << records << " " << k;
    }
}

} // namespace
