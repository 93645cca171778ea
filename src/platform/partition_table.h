// The partitions of a disk as the system would list them: MBR primary and
// logical partitions, or the GPT behind a protective MBR.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <vector>

namespace platform::detail {

struct partition_entry {
    uint32_t number = 0; // MBR: slot 1-4, logical from 5; GPT: entry index + 1
    uint64_t start = 0;  // bytes
    uint64_t length = 0; // bytes
};

// In units of the disk's logical sectors. A disk whose sector 0 is a
// file-system boot sector is one partition (number 1) covering the whole
// disk. A GPT whose primary copy is damaged is read from its backup.
// Partitions that start at sector 0 or leave the disk are dropped.
std::vector<partition_entry> read_partition_table(byte_source& disk);

} // namespace platform::detail
