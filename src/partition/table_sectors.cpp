/*
 * Builds the sector runs a repair writes for a table_choice. table_sectors takes the current
 * sector 0, sized to the disk's sector, and puts the boot code at its start. It then writes either
 * the chosen MBR with its extended boot records, or a protective MBR followed by the GPT runs of
 * the standard layout. The helpers turn kept partitions into platform table entries, reusing GUIDs
 * from the search or the surviving GPT and drawing random ones where none is usable.
 */
#include "partition/table_sectors.h"

#include "partition/gpt_types.h"
#include "partition/mbr_boot_code.h"

#include <algorithm>

namespace {

platform::guid guid_or_new(const QString& text)
{
    const std::optional<platform::guid> kept = platform::guid::from_text(text.toStdString());
    // A missing or unparsable GUID, or one is_zero reports, is replaced by a random one.
    return kept && !kept->is_zero() ? *kept : platform::guid::random();
}

platform::mbr_table mbr_of(const table_choice& choice)
{
    platform::mbr_table table;
    for (const kept_partition& k : choice.kept) {
        const partition_item_s& p = k.partition;
        // Our loader refuses a table with two active, and a lost table's
        // old status bytes are garbage: only the first is active.
        table.partitions.push_back({k.number, uint8_t(p.type), k.number == 1, p.start_sector,
                                    p.end_sector - p.start_sector + 1, k.record_sector});
    }
    return table;
}

// The one slot that guards a GPT: the whole disk after sector 0, as far as
// 32 bits reach.
platform::mbr_table protective_mbr(uint64_t disk_sectors)
{
    platform::mbr_table table;
    // The slot covers sector 1 to the end, capped at UINT32_MAX sectors: a 1000-sector disk gives
    // 999.
    table.partitions.push_back({1, platform::mbr_protective_type, false, 1, std::min<uint64_t>(disk_sectors - 1, UINT32_MAX), 0});
    return table;
}

platform::gpt_table gpt_of(const table_choice& choice, platform::gpt_table table, const current_table& current)
{
    // The disk GUID is kept only when the current table holds a GPT.
    table.disk = current.gpt ? current.gpt->disk : platform::guid::random();
    for (const kept_partition& k : choice.kept) {
        const partition_item_s& p = k.partition;
        platform::gpt_partition entry;
        entry.number = k.number;
        // Without a type GUID from the search, the type comes from the file system.
        entry.type = guid_or_new(p.type_guid.isEmpty() ? gpt_type_of(p.file_system) : p.type_guid);
        entry.id = guid_or_new(p.partition_guid);
        entry.first_sector = p.start_sector;
        entry.last_sector = p.end_sector;
        entry.attributes = p.attributes;
        entry.name = p.name.toStdU16String();
        table.partitions.push_back(std::move(entry));
    }
    return table;
}

} // namespace

std::vector<platform::sector_run> table_sectors(const table_choice& choice, const disk_shape& disk,
                                                const current_table& current)
{
    platform::sector_run sector_0{0, current.sector_0};
    // The current content is padded with zeros or cut to exactly one sector before the boot code
    // is laid over its start.
    sector_0.bytes.resize(disk.sector_size, 0);
    std::copy(mbr_boot_code.begin(), mbr_boot_code.end(), sector_0.bytes.begin());
    std::vector<platform::sector_run> runs;
    if (choice.scheme == table_scheme::mbr) {
        std::vector<platform::sector_run> records =
            platform::encode_mbr(mbr_of(choice), disk.geometry, disk.sector_size, sector_0.bytes.data());
        runs.push_back(std::move(sector_0));
        std::move(records.begin(), records.end(), std::back_inserter(runs));
        return runs;
    }
    const std::optional<platform::gpt_table> layout = platform::standard_gpt(disk.sectors, disk.sector_size);
    // Without a layout, the runs stay empty and nothing is written.
    if (!layout)
        return runs;
    // The returned records are dropped: the protective table has no logical entries.
    platform::encode_mbr(protective_mbr(disk.sectors), disk.geometry, disk.sector_size, sector_0.bytes.data());
    runs.push_back(std::move(sector_0));
    std::vector<platform::sector_run> copies = platform::encode_gpt(gpt_of(choice, *layout, current), disk.sector_size);
    std::move(copies.begin(), copies.end(), std::back_inserter(runs));
    return runs;
}
