// The sectors a repair writes: sector 0 with our boot code and the new
// slots, and the extended boot records of an MBR or both copies of a GPT.
#pragma once

#include "partition/current_table.h"
#include "partition/table_choice.h"
#include "platform/device.h"
#include "platform/sector_run.h"

#include <vector>

struct disk_shape {
    uint64_t sectors = 0; // logical sectors
    uint32_t sector_size = 512;
    platform::disk_geometry geometry;
};

// The new sectors for `choice` on the disk that holds `current`, in the order
// of their places. Sector 0 keeps the disk signature and whatever follows
// the table in a sector over 512 bytes; its boot code is ours. A GPT keeps
// the disk GUID of the one that survives and the GUIDs, names and
// attributes the search took from it; every other partition gets a new GUID.
std::vector<platform::sector_run> table_sectors(const table_choice& choice, const disk_shape& disk,
                                                const current_table& current);
