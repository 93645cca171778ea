/*
 * Turns the partitions the search found into a table plan and writes it. plan_repair reads the
 * disk's current tables, chooses a table for the found partitions and lists the current entries it
 * drops. repair writes that plan's sectors through replace_sectors.
 */
#include "partition/partition_repair.h"
#include "partition/table_sectors.h"

#include <algorithm>

namespace {

// A table of 32-bit sectors cannot name a partition that ends beyond them.
bool beyond_32_bits(const QList<partition_item_s>& found)
{
    return std::any_of(found.begin(), found.end(),
                       [](const partition_item_s& p) { return p.end_sector > UINT32_MAX; });
}

} // namespace

std::optional<partition_repair_c::plan> partition_repair_c::plan_repair(std::optional<table_scheme> wanted) const
{
    if (!drive_ || isRunning())
        return std::nullopt;
    std::optional<disk_tables> disk = read_disk_tables(*drive_);
    if (!disk)
        return std::nullopt;
    const QList<partition_item_s> partitions = found();
    // A scheme asked for wins; otherwise GPT when any partition ends past sector 4294967295,
    // otherwise the disk's current scheme.
    const table_scheme scheme =
        wanted ? *wanted : beyond_32_bits(partitions) ? table_scheme::gpt : disk->current.scheme();
    table_choice choice = choose_table(partitions, scheme, disk->shape.sectors, disk->shape.sector_size);
    QList<table_entry> dropped = dropped_entries(disk->current, choice);
    const std::optional<platform::gpt_table>& gpt = disk->current.gpt;
    // Shrunk means a GPT header or its backup lies at or past the disk's present sector count,
    // e.g. a backup at sector 1000000 on a disk of 1000000 sectors; repair refuses such a plan.
    const bool shrunk = gpt && std::max(gpt->header_sector, gpt->backup_sector) >= disk->shape.sectors;
    return plan{std::move(choice), std::move(dropped), std::move(*disk), shrunk};
}

int partition_repair_c::repair(const plan& plan)
{
    last_write_ = {};
    if (!drive_ || isRunning() || plan.choice.kept.isEmpty() || plan.shrunk)
        return -1;
    last_write_ = replace_sectors(*drive_, table_sectors(plan.choice, plan.disk.shape, plan.disk.current));
    return last_write_.written ? 0 : -1;
}
