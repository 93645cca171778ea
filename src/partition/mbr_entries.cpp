/*
 * Decodes the four slots of an MBR table in a sector and finds which of them a new table would
 * drop. holds_table rejects a sector without the 55 AA signature, a file system's boot sector, and
 * a sector with a status byte other than 00 or 80, and such a sector yields no entries.
 */
#include "partition/mbr_entries.h"

#include "partition/mbr_sector.h"
#include "platform/bytes/little_endian.h"
#include "platform/mbr_table.h"

#include <algorithm>

namespace {

bool holds_table(const uint8_t* sector)
{
    if (sector[510] != 0x55 || sector[511] != 0xAA ||
        platform::is_file_system_boot_sector(sector))
        return false;
    for (int k = 0; k < mbr_slot_count; ++k) {
        const uint8_t status = sector[mbr_table_offset + k * mbr_slot_bytes];
        if (status != 0x00 && status != 0x80)
            return false;
    }
    return true;
}

} // namespace

QList<mbr_entry> mbr_entries(const uint8_t* sector)
{
    QList<mbr_entry> entries;
    if (!holds_table(sector))
        return entries;
    for (int k = 0; k < mbr_slot_count; ++k) {
        const uint8_t* slot = sector + mbr_table_offset + k * mbr_slot_bytes;
        // Within a 16-byte slot, the type is at byte 4, the first sector at 8 and the sector count
        // at 12, both little-endian.
        const mbr_entry entry{k + 1, slot[4], platform::le32(slot + 8), platform::le32(slot + 12)};
        // Slots with a zero type or a zero count are empty and are skipped.
        if (entry.type != 0 && entry.sectors != 0)
            entries.append(entry);
    }
    return entries;
}

QList<mbr_entry> dropped_entries(const uint8_t* old_sector, const QList<partition_item_s>& kept)
{
    QList<mbr_entry> dropped;
    for (const mbr_entry& entry : mbr_entries(old_sector)) {
        const bool replaced = std::any_of(kept.begin(), kept.end(), [&](const partition_item_s& p) {
            return p.start_sector == entry.start;
        });
        // A protective entry is dropped even when a kept partition starts at its sector.
        if (entry.protective() || !replaced)
            dropped.append(entry);
    }
    return dropped;
}
