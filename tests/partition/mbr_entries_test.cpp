/*
 * Checks how the slots of an MBR sector are read. mbr_entries returns each used slot with its
 * 1-based number, and dropped_entries lists the entries of an old sector 0 that no kept partition
 * replaces. test_support::mbr_sector builds the sectors from status, type, first sector and count
 * per slot. A zeroed sector, one without 55 AA, one with a status other than 00 or 80, and a file
 * system's boot sector all count as holding no table, so nothing is dropped from them.
 */
#include "partition/mbr_entries.h"

#include "disk_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using test_support::mbr_sector;

partition_item_s found_at(uint64_t start)
{
    // Every found partition spans 4096 sectors, so the cases show that replacing depends on where
    // an entry starts, not on its size or type.
    return {QStringLiteral("NTFS"), 7, start, start + 4095};
}

TEST(dropped_entries, names_each_entry_no_kept_partition_replaces)
{
    const bytes zeroed(512, 0);
    bytes boot_sector = mbr_sector({{0x00, 0x07, 2048, 4096}});
    // Writes a jump, the NTFS name and further boot-sector bytes over the start of a table sector,
    // which leaves its slots and 55 AA in place.
    std::copy_n("\xEB\x52\x90NTFS    \x00\x02\x08", 14, boot_sector.begin());
    boot_sector[21] = 0xF8;
    bytes bad_status = mbr_sector({{0x00, 0x07, 2048, 4096}, {0x12, 0x83, 8192, 4096}});
    bytes no_signature = mbr_sector({{0x80, 0x83, 8192, 4096}});
    // Clearing byte 511 removes the 55 AA signature.
    no_signature[511] = 0;
    // Entries keep their slot number, so the Linux partition in the second slot is entry 2.
    const mbr_entry linux_at_8192{2, 0x83, 8192, 4096};

    struct dropped_case {
        const char* name;
        bytes old_sector;
        QList<partition_item_s> kept;
        QList<mbr_entry> dropped;
    } cases[] = {
        {"a zeroed sector 0 holds no table", zeroed, {found_at(2048)}, {}},
        {"no 55 AA", no_signature, {found_at(2048)}, {}},
        {"a status byte neither 00 nor 80", bad_status, {found_at(2048)}, {}},
        {"a file system's boot sector", boot_sector, {found_at(10000)}, {}},
        {"every entry replaced where it starts, whatever its size or type",
         mbr_sector({{0x80, 0x07, 2048, 4096}, {0x00, 0x0C, 8192, 99}}),
         {found_at(2048), found_at(8192)}, {}},
        {"an entry no kept partition replaces",
         mbr_sector({{0x80, 0x07, 2048, 4096}, {0x00, 0x83, 8192, 4096}}), {found_at(2048)}, {linux_at_8192}},
        {"empty slots and slots without a type or size are no entries",
         mbr_sector({{0x00, 0x00, 0, 0}, {0x00, 0x83, 8192, 4096}, {0x00, 0x00, 20000, 10}, {0x00, 0x07, 30000, 0}}),
         {}, {linux_at_8192}},
        {"an extended partition, whose logical ones no kept partition replaces",
         mbr_sector({{0x00, 0x07, 2048, 4096}, {0x00, 0x0F, 8192, 100000}}), {found_at(2048)},
         {{2, 0x0F, 8192, 100000}}},
        {"a GPT's protective entry, even where a kept partition starts",
         mbr_sector({{0x00, 0xEE, 1, 0xFFFFFFFF}}), {found_at(1)}, {{1, 0xEE, 1, 0xFFFFFFFF}}},
        {"a hybrid MBR: the protective entry beside one replaced",
         mbr_sector({{0x00, 0xEE, 1, 2047}, {0x80, 0x07, 2048, 4096}}), {found_at(2048)}, {{1, 0xEE, 1, 2047}}},
    };
    // The case name goes into the failure message, so a failing row can be identified.
    for (const dropped_case& c : cases)
        EXPECT_EQ(dropped_entries(c.old_sector.data(), c.kept), c.dropped) << c.name;
}

TEST(mbr_entries, reads_each_used_slot_and_knows_a_gpt)
{
    // Slot 2 is empty and skipped, yet the last entry keeps number 3; type EE in slot 1 makes that
    // entry protective.
    const auto s = mbr_sector({{0x00, 0xEE, 1, 1000}, {0x00, 0x00, 0, 0}, {0x80, 0x0C, 0xFFFFFF00, 0xFF}});
    const QList<mbr_entry> entries = mbr_entries(s.data());
    ASSERT_EQ(entries, (QList<mbr_entry>{{1, 0xEE, 1, 1000}, {3, 0x0C, 0xFFFFFF00, 0xFF}}));
    EXPECT_TRUE(entries[0].protective());
    EXPECT_FALSE(entries[1].protective());
}

} // namespace
