/*
 * Builds sector 0 for a repair: chooses which found partitions fit the four MBR slots, fills each
 * slot with CHS and LBA fields, and writes boot code and the 55 AA signature. choose_table walks
 * the found list once and makes the only choice of slots. table_partitions and build_mbr_sector
 * both go through it, so the slots written match the choice that was reported.
 */
#include "partition/mbr_sector.h"

#include "partition/mbr_boot_code.h"
#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t active = 0x80;
// Our loader refuses a table with two active kept, and a lost table's old
// status bytes are garbage: only slot 0 is active.
constexpr uint8_t inactive = 0x00;
// The highest cylinder the 10-bit CHS cylinder field holds.
constexpr uint32_t last_chs_cylinder = 1023;

void fill_slot(uint8_t* slot, const partition_item_s& partition,
               const platform::disk_geometry& geometry)
{
    const std::array<uint8_t, 3> first = chs_address(partition.start_sector, geometry);
    const std::array<uint8_t, 3> last = chs_address(partition.end_sector, geometry);
    std::copy(first.begin(), first.end(), slot + 1);
    slot[4] = uint8_t(partition.type);
    std::copy(last.begin(), last.end(), slot + 5);
    platform::put_le32(slot + 8, uint32_t(partition.start_sector));
    // The count is inclusive; fits_partition_table keeps it within 32 bits.
    platform::put_le32(slot + 12, uint32_t(partition.end_sector - partition.start_sector + 1));
}

} // namespace

std::array<uint8_t, 3> chs_address(uint64_t sector, const platform::disk_geometry& geometry)
{
    const uint32_t heads = geometry.tracks_per_cylinder;
    const uint32_t per_track = geometry.sectors_per_track;
    const std::array<uint8_t, 3> beyond_chs = {0xFE, 0xFF, 0xFF};
    if (heads == 0 || per_track == 0 || sector > UINT32_MAX)
        return beyond_chs;
    const uint32_t l = uint32_t(sector);
    // For example, with 255 heads and 63 sectors per track, sector 2048 gives track 32 and
    // in_track 32, so head 32 and cylinder 0.
    const uint32_t track = l / per_track;
    const uint32_t in_track = l % per_track;
    const uint32_t head = track % heads;
    const uint32_t cylinder = track / heads;
    if (cylinder > last_chs_cylinder)
        return beyond_chs;
    // CHS sectors count from 1, and cylinder bits 8-9 go into the top two bits of the second byte;
    // the example above gives 20 21 00.
    return {uint8_t(head), uint8_t((in_track + 1) | ((cylinder >> 2) & 0xC0)), uint8_t(cylinder)};
}

bool fits_partition_table(const partition_item_s& partition)
{
    // end - start < UINT32_MAX keeps the inclusive count, end - start + 1, at most UINT32_MAX.
    return partition.start_sector <= UINT32_MAX && partition.end_sector >= partition.start_sector &&
           partition.end_sector - partition.start_sector < UINT32_MAX;
}

const char* left_out_text(left_out_reason reason)
{
    switch (reason) {
    case left_out_reason::at_sector_0:
        return "at sector 0 (a file system without a partition table)";
    case left_out_reason::beyond_32_bits:
        return "beyond 32-bit sectors";
    case left_out_reason::more_than_four:
        return "more than four";
    }
    // Reached only for a value outside the enum.
    return "";
}

table_choice choose_table(const QList<partition_item_s>& found)
{
    table_choice choice;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const partition_item_s& partition = found[i];
        // The checks run in this order, so a partition at sector 0 that is also too large is
        // reported as at_sector_0, and more_than_four counts only partitions that would otherwise
        // fit.
        if (partition.start_sector == 0)
            choice.left_out.append({i, left_out_reason::at_sector_0});
        else if (!fits_partition_table(partition))
            choice.left_out.append({i, left_out_reason::beyond_32_bits});
        else if (choice.kept.size() == mbr_slot_count)
            choice.left_out.append({i, left_out_reason::more_than_four});
        else
            choice.kept.append(partition);
    }
    return choice;
}

QList<partition_item_s> table_partitions(const QList<partition_item_s>& found)
{
    return choose_table(found).kept;
}

void build_mbr_sector(uint8_t* sector, const QList<partition_item_s>& found,
                      const platform::disk_geometry& geometry)
{
    // The boot code is copied first; the signature and slots written after it take their bytes
    // last.
    std::copy(mbr_boot_code.begin(), mbr_boot_code.end(), sector);
    sector[510] = 0x55;
    sector[511] = 0xAA;

    const QList<partition_item_s> kept = table_partitions(found);
    for (int k = 0; k < mbr_slot_count; ++k) {
        uint8_t* slot = sector + mbr_table_offset + k * mbr_slot_bytes;
        // Every slot is zeroed first, so neither old entries nor garbage stay in unused slots.
        std::memset(slot, 0, mbr_slot_bytes);
        if (k < kept.size()) {
            slot[0] = k == 0 ? active : inactive;
            fill_slot(slot, kept[k], geometry);
        }
    }
}
