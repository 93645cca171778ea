/*
 * Reads the partition table a disk holds now, turns it into one flat list of table_entry values,
 * and works out which of them a chosen new table would drop. read_current_table reads sector 0,
 * the MBR and a GPT, taking the backup GPT only when the primary is not returned. entries() then
 * lists the GPT's entries when there is a GPT, and otherwise the MBR's slots and empty extended
 * ones, sorted by number. dropped_entries matches each entry's first sector against the kept
 * partitions' starts, and puts the protective slot first when an MBR is chosen.
 */
#include "partition/current_table.h"

#include "partition/gpt_types.h"

#include <algorithm>

namespace {

table_entry gpt_entry(const platform::gpt_partition& p, uint32_t sector_size)
{
    const QString type = QString::fromStdString(p.type.text());
    // A last sector before the first gives zero sectors rather than a wrapped count; for example,
    // first 2048 and last 4095 give 2048 sectors.
    const uint64_t sectors = p.last_sector >= p.first_sector ? p.last_sector - p.first_sector + 1 : 0;
    return {int(p.number), uint8_t(mbr_type_of(type)), type, p.first_sector, sectors, sector_size};
}

// The protective slot, where sector 0 has one.
std::optional<table_entry> protective_entry(const current_table& current)
{
    if (!current.mbr)
        return std::nullopt;
    for (const platform::mbr_partition& p : current.mbr->partitions)
        if (p.type == platform::mbr_protective_type)
            return table_entry{int(p.number), p.type, {}, p.first_sector, p.sectors, current.sector_size};
    return std::nullopt;
}

} // namespace

QList<table_entry> current_table::entries() const
{
    QList<table_entry> list;
    if (gpt) {
        for (const platform::gpt_partition& p : gpt->partitions)
            list.append(gpt_entry(p, sector_size));
        return list;
    }
    if (!mbr)
        return list;
    for (const auto* kind : {&mbr->partitions, &mbr->empty_extended})
        for (const platform::mbr_partition& p : *kind)
            list.append({int(p.number), p.type, {}, p.first_sector, p.sectors, sector_size});
    // MBR entries come from two lists, the slots and the empty extended ones, so they are sorted
    // by partition number; GPT entries above keep the table's order.
    std::sort(list.begin(), list.end(), [](const table_entry& a, const table_entry& b) { return a.number < b.number; });
    return list;
}

table_scheme current_table::scheme() const
{
    return gpt || (mbr && mbr->protective) ? table_scheme::gpt : table_scheme::mbr;
}

std::optional<current_table> read_current_table(platform::byte_source& disk)
{
    current_table current;
    current.sector_size = disk.sector_size();
    current.sector_0.resize(current.sector_size);
    // Only a failed read of sector 0 is an error; a missing MBR or GPT just leaves that optional
    // empty.
    if (!disk.read(0, current.sector_0.data(), current.sector_0.size()))
        return std::nullopt;
    current.mbr = platform::read_mbr(disk);
    current.gpt = platform::read_gpt(disk, platform::gpt_copy::primary);
    if (!current.gpt)
        current.gpt = platform::read_gpt(disk, platform::gpt_copy::backup);
    return current;
}

QList<table_entry> dropped_entries(const current_table& current, const table_choice& choice)
{
    const auto kept_at = [&](uint64_t start) {
        return std::any_of(choice.kept.begin(), choice.kept.end(),
                           [&](const kept_partition& k) { return k.partition.start_sector == start; });
    };
    QList<table_entry> dropped;
    for (const table_entry& entry : current.entries())
        if (!entry.protective() && !kept_at(entry.start))
            dropped.append(entry);
    if (choice.scheme == table_scheme::mbr)
        if (const std::optional<table_entry> guard = protective_entry(current))
            dropped.prepend(*guard);
    return dropped;
}
