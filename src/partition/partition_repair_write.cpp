#include "partition/mbr_sector.h"
#include "partition/partition_repair.h"

int partition_repair_c::repair()
{
    last_write_ = {};
    const QList<partition_item_s> partitions = found();
    if (!drive_ || isRunning() || table_partitions(partitions).isEmpty())
        return -1;
    last_write_ = replace_sector_0(*drive_, [&](uint8_t* sector) {
        build_mbr_sector(sector, partitions, *drive_->geometry);
    });
    return last_write_.written ? 0 : -1;
}

std::optional<QList<mbr_entry>> partition_repair_c::dropped_entries() const
{
    if (!drive_)
        return std::nullopt;
    const std::optional<sector_0_bytes> sector = read_sector_0(*drive_);
    if (!sector)
        return std::nullopt;
    return ::dropped_entries(sector->data(), table_partitions(found()));
}
