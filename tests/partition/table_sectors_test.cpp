// The tables the repair chooses and encodes, read back by the readers of
// the volume-system layer.
#include "partition/current_table.h"
#include "partition/mbr_boot_code.h"
#include "partition/table_sectors.h"
#include "platform/bytes/little_endian.h"
#include "platform/mbr_table.h"

#include "disk_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills only the fields the encoders use: heads go in tracks_per_cylinder, and sectors are always
// 512 bytes; the rest keep their defaults.
platform::disk_geometry geometry(uint32_t heads, uint32_t sectors_per_track)
{
    platform::disk_geometry g;
    g.tracks_per_cylinder = heads;
    g.sectors_per_track = sectors_per_track;
    g.bytes_per_sector = 512;
    return g;
}

// 255 heads of 63 sectors make 16065 sectors a cylinder, so the 1024 cylinders a CHS field can
// name end at sector 1024 * 16065.
const platform::disk_geometry big_disk = geometry(255, 63);
constexpr uint64_t disk_sectors = uint64_t(1) << 24; // 8 GiB of 512-byte sectors
// 2^32 is the first sector number, and the first count, that an MBR slot's 32-bit fields cannot
// hold.
constexpr uint64_t far = uint64_t(1) << 32;

// A found NTFS with MBR type 7 and no GUIDs or name, as the search reports one it found without a
// table.
partition_item_s ntfs(uint64_t start, uint64_t end)
{
    return {QStringLiteral("NTFS"), 7, start, end};
}

// Slot k, from 0 to 3, is the k-th 16-byte entry starting at byte 446, so the four slots end at
// 510, where 55 AA goes.
const uint8_t* slot(const uint8_t* sector, int k)
{
    return sector + 446 + 16 * k;
}

// An old sector 0 with boot code, a disk signature, a stale table and
// statuses 80, 12, 00 in slots 1 to 3.
bytes old_sector_0()
{
    // Each byte gets its own non-zero value, so any byte a new sector takes over from the old one
    // can be told apart from a freshly written one.
    bytes s(512);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = uint8_t(i * 7 + 1);
    const uint8_t statuses[] = {0x00, 0x80, 0x12, 0x00};
    for (int k = 0; k < 4; ++k)
        s[446 + 16 * k] = statuses[k];
    // Without 55 AA the old sector holds no valid table, so nothing from its stale slots may reach
    // the new one.
    s[510] = s[511] = 0;
    return s;
}

// A disk in memory of `sectors` sectors of `size` bytes.
struct memory_disk {
    memory_disk(uint64_t sectors, uint32_t size) : data(size_t(sectors * size)), sector_size(size) {}
    // Each run lands at byte first_sector * sector_size; a later run overwrites an earlier one
    // where they meet.
    void write(const std::vector<platform::sector_run>& runs)
    {
        for (const platform::sector_run& run : runs)
            std::copy(run.bytes.begin(), run.bytes.end(), data.begin() + ptrdiff_t(run.first_sector * sector_size));
    }
    // Reads the table back the way a real disk would be read, and assumes read_current_table
    // yields one even for a disk with no table.
    current_table current()
    {
        platform::memory_source source(data, sector_size);
        return *read_current_table(source);
    }
    bytes data;
    uint32_t sector_size;
};

// The disk's size comes from its buffer, and the current table is read before anything is written,
// so the encoder can keep what must survive, such as the disk signature or GUID.
std::vector<platform::sector_run> sectors_for(const QList<partition_item_s>& found, table_scheme scheme,
                                              memory_disk& disk)
{
    const uint64_t sectors = disk.data.size() / disk.sector_size;
    const table_choice choice = choose_table(found, scheme, sectors, disk.sector_size);
    return table_sectors(choice, {sectors, disk.sector_size, big_disk}, disk.current());
}

// Flattens the left-out list to (index into found, reason) pairs, so a case can spell out its
// expected list inline.
QList<std::pair<qsizetype, left_out_reason>> left_out_of(const table_choice& choice)
{
    QList<std::pair<qsizetype, left_out_reason>> list;
    for (const left_out_partition& l : choice.left_out)
        list.append({l.index, l.reason});
    return list;
}

QList<uint64_t> kept_starts(const table_choice& choice)
{
    QList<uint64_t> starts;
    for (const kept_partition& k : choice.kept)
        starts.append(k.partition.start_sector);
    return starts;
}

} // namespace

// Worked through for 255 heads and 63 sectors: sector 2048 is cylinder 0, head 2048 / 63 = 32
// (0x20) and sector 2048 - 32 * 63 + 1 = 33 (0x21). Sector 1002048 is cylinder 62 (0x3E), with
// 6018 sectors left over, which is head 95 (0x5F) and sector 34 (0x22). Cylinder 1023 puts its top
// bits in the sector byte, giving FF FF. From cylinder 1024 on, and on a geometry of zero heads,
// the address saturates to FE FF FF.
TEST(chs_address, encodes_head_sector_and_cylinder_and_saturates_beyond_cylinder1023)
{
    struct chs_case {
        uint64_t sector;
        platform::disk_geometry geometry;
        std::array<uint8_t, 3> expected;
    } cases[] = {
        {0, big_disk, {0, 1, 0}},
        {2048, big_disk, {0x20, 0x21, 0x00}},
        {1002048, big_disk, {0x5F, 0x22, 0x3E}},
        {uint64_t(1024) * 255 * 63 - 1, big_disk, {254, 0xFF, 0xFF}},
        {uint64_t(1024) * 255 * 63, big_disk, {0xFE, 0xFF, 0xFF}},
        {100, geometry(0, 63), {0xFE, 0xFF, 0xFF}},
    };
    for (const chs_case& c : cases)
        EXPECT_EQ(platform::chs_address(c.sector, c.geometry), c.expected) << c.sector;
}

TEST(choose_table, places_each_partition_or_names_why_not)
{
    using enum left_out_reason;
    const auto five = [](uint64_t gap) {
        QList<partition_item_s> found;
        for (uint64_t i = 0; i < 5; ++i)
            found.append(ntfs(2048 + i * (10000 + gap), 2048 + i * (10000 + gap) + 9999));
        return found;
    };
    // five(gap) gives 10000-sector partitions gap sectors apart; with a gap of 0 a logical
    // partition has no free sector before it for its extended boot record.
    struct choice_case {
        const char* name;
        table_scheme scheme;
        QList<partition_item_s> found;
        QList<uint64_t> kept;
        QList<uint32_t> numbers;
        // Slot 4 becomes the extended partition once there are more than four, so logical numbers
        // start at 5. In the six-partition case the one at 16384 directly follows 14336..16383 and
        // is left out, while 20480 still becomes logical 6. For GPT with 512-byte sectors, 34 is
        // the first usable sector and disk_sectors - 34 the last; far lies past the disk's end.
        QList<std::pair<qsizetype, left_out_reason>> left_out;
    } cases[] = {
        {"nothing found", table_scheme::mbr, {}, {}, {}, {}},
        {"a file system at sector 0", table_scheme::mbr, {ntfs(0, 9), ntfs(10, 19)}, {10}, {1}, {{0, at_sector_0}}},
        {"a first sector beyond 32 bits", table_scheme::mbr, {ntfs(10, 19), ntfs(far, far + 9)},
         {10}, {1}, {{1, beyond_32_bits}}},
        {"a count beyond 32 bits", table_scheme::mbr, {ntfs(10, 10 + far - 1)}, {}, {}, {{0, beyond_32_bits}}},
        {"four fill the slots", table_scheme::mbr, five(2048).mid(0, 4), {2048, 14096, 26144, 38192}, {1, 2, 3, 4}, {}},
        {"a fifth makes the fourth and fifth logical", table_scheme::mbr, five(2048),
         {2048, 14096, 26144, 38192, 50240}, {1, 2, 3, 5, 6}, {}},
        {"logical partitions right after the ones before would have no room for their records", table_scheme::mbr,
         five(0), {2048, 12048, 22048, 32048}, {1, 2, 3, 4}, {{4, more_than_four}}},
        {"one logical partition right after the one before has no room for its record", table_scheme::mbr,
         {ntfs(2048, 4095), ntfs(6144, 8191), ntfs(10240, 12287), ntfs(14336, 16383), ntfs(16384, 18431),
          ntfs(20480, 22527)},
         {2048, 6144, 10240, 14336, 20480}, {1, 2, 3, 5, 6}, {{4, no_room_for_record}}},
        {"GPT: one entry each, far beyond 32 bits too", table_scheme::gpt,
         {ntfs(2048, 4095), ntfs(far, far + 9)}, {2048}, {1},
         {{1, outside_gpt}}},
        {"GPT: sector 0, the table's own sectors and the backup's", table_scheme::gpt,
         {ntfs(0, 9), ntfs(33, 100), ntfs(34, 100), ntfs(2048, disk_sectors - 34), ntfs(2048, disk_sectors - 33)},
         {34, 2048}, {1, 2}, {{0, at_sector_0}, {1, outside_gpt}, {4, outside_gpt}}},
    };
    for (const choice_case& c : cases) {
        // Every case uses the same 8 GiB disk of 512-byte sectors, so the GPT limits in the cases
        // follow from disk_sectors.
        const table_choice got = choose_table(c.found, c.scheme, disk_sectors, 512);
        EXPECT_EQ(got.scheme, c.scheme) << c.name;
        EXPECT_EQ(kept_starts(got), c.kept) << c.name;
        QList<uint32_t> numbers;
        for (const kept_partition& k : got.kept)
            numbers.append(k.number);
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(left_out_of(got), c.left_out) << c.name;
    }
}

TEST(table_sectors, an_mbr_keeps_the_signature_activates_the_first_and_clears_the_rest)
{
    memory_disk disk(65536, 512);
    const bytes old = old_sector_0();
    std::copy(old.begin(), old.end(), disk.data.begin());
    // The partition at sector 0 is left out, so the NTFS at 2048 takes slot 1 and the FAT32 slot
    // 2. Only sector 0 is written.
    const std::vector<platform::sector_run> runs =
        sectors_for({ntfs(0, 4095), ntfs(2048, 1002048), {QStringLiteral("FAT32"), 12, 1002049, 1010000}},
                    table_scheme::mbr, disk);
    ASSERT_EQ(runs.size(), 1u);
    const uint8_t* s = runs[0].bytes.data();
    EXPECT_EQ(std::memcmp(s, mbr_boot_code.data(), mbr_boot_code_bytes), 0);
    // Bytes 440 to 445 hold the disk signature and the two bytes after it, taken from the old
    // sector, while the boot code before them is replaced.
    EXPECT_EQ(std::memcmp(s + 440, old.data() + 440, 6), 0);
    EXPECT_EQ(s[510], 0x55);
    EXPECT_EQ(s[511], 0xAA);
    // Status 80, CHS 20 21 00 for sector 2048, type 07, CHS 5F 22 3E for sector 1002048, LBA 2048
    // little-endian, and count 0x0F4241 = 1002048 - 2048 + 1 = 1000001.
    const uint8_t first[16] = {0x80, 0x20, 0x21, 0x00, 0x07, 0x5F, 0x22, 0x3E,
                               0x00, 0x08, 0x00, 0x00, 0x41, 0x42, 0x0F, 0x00};
    EXPECT_EQ(std::memcmp(slot(s, 0), first, 16), 0);
    EXPECT_EQ(slot(s, 1)[0], 0x00);
    EXPECT_EQ(slot(s, 1)[4], 12);
    const uint8_t empty[16] = {};
    // Slots 3 and 4 are zeroed whole, even though the old sector had statuses 12 and 00 there.
    for (int k = 2; k < 4; ++k)
        EXPECT_EQ(std::memcmp(slot(s, k), empty, 16), 0) << k;
}

// Six partitions: three in the slots, three logical behind records in the
// sectors after the partitions before them; the reader gets them all back.
TEST(table_sectors, an_mbr_with_logical_partitions_reads_back_whole)
{
    // Each partition has 18432 sectors and starts 20480 after the one before, leaving 2048 free
    // sectors in which a logical partition's record can go.
    memory_disk disk(200000, 512);
    QList<partition_item_s> found;
    for (uint64_t i = 0; i < 6; ++i)
        found.append(ntfs(2048 + i * 20480, 2048 + i * 20480 + 18431));
    disk.write(sectors_for(found, table_scheme::mbr, disk));

    const current_table read = disk.current();
    ASSERT_TRUE(read.mbr);
    EXPECT_EQ(read.scheme(), table_scheme::mbr);
    ASSERT_EQ(read.mbr->partitions.size(), 6u);
    const uint32_t numbers[] = {1, 2, 3, 5, 6, 7};
    for (size_t i = 0; i < 6; ++i) {
        const platform::mbr_partition& p = read.mbr->partitions[i];
        EXPECT_EQ(p.number, numbers[i]) << i;
        EXPECT_EQ(p.first_sector, found[qsizetype(i)].start_sector) << i;
        EXPECT_EQ(p.sectors, 18432u) << i;
        EXPECT_EQ(p.active, i == 0) << i;
    }
    // The first logical partition's record sits in the first sector after the third partition, and
    // slot 4, which holds the extended partition, has type 0F.
    EXPECT_EQ(read.mbr->partitions[3].table_sector, found[2].end_sector + 1);
    EXPECT_EQ(slot(disk.data.data(), 3)[4], 0x0F);
}

// A surviving GPT's disk GUID and the partition GUIDs, names and attributes
// the search took from it stay; a partition it did not know gets a new GUID.
// Both copies read back, in 512- and 4096-byte sectors.
TEST(table_sectors, a_gpt_reads_back_from_both_copies)
{
    // Sector sizes of 512 and 4096 bytes move the GPT's header, its entry array and the backup, so
    // both sizes are checked.
    for (const uint32_t sector_size : {512u, 4096u}) {
        memory_disk disk(65536, sector_size);
        partition_item_s known = ntfs(256, 4351);
        known.type_guid = QStringLiteral("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
        known.partition_guid = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        known.name = QStringLiteral("Data Ü");
        known.attributes = uint64_t(1) << 63;
        partition_item_s linux_fs{QStringLiteral("ext4"), 0x83, 8192, 16383};
        disk.write(sectors_for({known, linux_fs}, table_scheme::gpt, disk));

        const current_table read = disk.current();
        EXPECT_EQ(read.scheme(), table_scheme::gpt) << sector_size;
        ASSERT_TRUE(read.mbr && read.mbr->protective) << sector_size;
        platform::memory_source source(disk.data, sector_size);
        // Each copy is read on its own, so the backup must be complete without the primary, and
        // the other way round.
        for (const platform::gpt_copy copy : {platform::gpt_copy::primary, platform::gpt_copy::backup}) {
            const std::optional<platform::gpt_table> gpt = platform::read_gpt(source, copy);
            ASSERT_TRUE(gpt) << sector_size;
            ASSERT_EQ(gpt->partitions.size(), 2u);
            const platform::gpt_partition& first = gpt->partitions[0];
            EXPECT_EQ(first.id.text(), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
            EXPECT_EQ(first.name, u"Data Ü");
            EXPECT_EQ(first.attributes, uint64_t(1) << 63);
            EXPECT_EQ(first.first_sector, 256u);
            EXPECT_EQ(first.last_sector, 4351u);
            const platform::gpt_partition& second = gpt->partitions[1];
            // A found ext4 with no type GUID gets the Linux filesystem data type GUID.
            EXPECT_EQ(second.type.text(), "0FC63DAF-8483-4772-8E79-3D69D8477DE4");
            EXPECT_FALSE(second.id.is_zero());
            // In a version 4 GUID the high nibble of byte 7 is 4.
            EXPECT_EQ(second.id.bytes[7] >> 4, 4) << "a version 4 GUID";
        }
        // Written again over itself, the disk GUID and the new partition's GUID stay.
        const platform::guid disk_guid = read.gpt->disk;
        partition_item_s again = linux_fs;
        again.partition_guid = QString::fromStdString(read.gpt->partitions[1].id.text());
        // Writing again reads back the table just written, so the disk GUID survives through the
        // current table, and the partition GUID survives because it is carried in the partition.
        disk.write(sectors_for({known, again}, table_scheme::gpt, disk));
        EXPECT_EQ(disk.current().gpt->disk, disk_guid);
        EXPECT_EQ(disk.current().gpt->partitions[1].id.text(), again.partition_guid.toStdString());
    }
}

TEST(dropped_entries, names_each_entry_of_the_current_table_the_new_one_drops)
{
    // Its opening bytes are overwritten to read as an NTFS boot sector, so the entry still in its
    // slots must not be taken as a table.
    bytes boot_sector = test_support::mbr_sector({{0x00, 0x07, 2048, 4096}});
    std::copy_n("\xEB\x52\x90NTFS    \x00\x02\x08", 14, boot_sector.begin());
    boot_sector[21] = 0xF8;
    bytes no_signature = test_support::mbr_sector({{0x80, 0x83, 8192, 4096}});
    no_signature[511] = 0;
    // The entry numbered 2, as the current table reports it, with 512-byte sectors.
    const table_entry linux_at_8192{2, 0x83, {}, 8192, 4096, 512};

    struct dropped_case {
        const char* name;
        bytes sector_0;
        table_scheme scheme;
        QList<partition_item_s> found;
        QList<table_entry> dropped;
    } cases[] = {
        {"a zeroed sector 0 holds no table", bytes(512, 0), table_scheme::mbr, {ntfs(2048, 4095)}, {}},
        {"no 55 AA", no_signature, table_scheme::mbr, {ntfs(2048, 4095)}, {}},
        {"a file system's boot sector", boot_sector, table_scheme::mbr, {ntfs(10000, 20000)}, {}},
        {"every entry replaced where it starts, whatever its size or type",
         test_support::mbr_sector({{0x80, 0x07, 2048, 4096}, {0x00, 0x0C, 8192, 99}}), table_scheme::mbr,
         {ntfs(2048, 4095), ntfs(8192, 9000)}, {}},
        {"an entry no kept partition replaces",
         test_support::mbr_sector({{0x80, 0x07, 2048, 4096}, {0x00, 0x83, 8192, 4096}}), table_scheme::mbr,
         {ntfs(2048, 4095)}, {linux_at_8192}},
        {"an extended partition whose records are lost",
         test_support::mbr_sector({{0x00, 0x07, 2048, 4096}, {0x00, 0x0F, 8192, 10000}}), table_scheme::mbr,
         {ntfs(2048, 4095)}, {{2, 0x0F, {}, 8192, 10000, 512}}},
        {"an MBR over a GPT drops the GPT, which its protective slot stands for",
         test_support::mbr_sector({{0x00, 0xEE, 1, 65535}}), table_scheme::mbr, {ntfs(2048, 4095)},
         {{1, 0xEE, {}, 1, 65535, 512}}},
        {"a GPT over a protective slot drops nothing",
         test_support::mbr_sector({{0x00, 0xEE, 1, 65535}}), table_scheme::gpt, {ntfs(2048, 4095)}, {}},
    };
    for (const dropped_case& c : cases) {
        memory_disk disk(65536, 512);
        std::copy(c.sector_0.begin(), c.sector_0.end(), disk.data.begin());
        // The choice is made for the same 65536 sectors the memory disk holds. An entry is dropped
        // only when no kept partition starts where it does, and a protective 0xEE slot counts as
        // dropped only when an MBR replaces the GPT.
        const table_choice choice = choose_table(c.found, c.scheme, 65536, 512);
        EXPECT_EQ(dropped_entries(disk.current(), choice), c.dropped) << c.name;
    }
}
