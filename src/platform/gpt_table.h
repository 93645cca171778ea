// A GUID partition table: its header at sector 1 (the primary) or at the
// disk's last sector (the backup), and the entry array the header names.
#pragma once

#include "platform/bytes/byte_source.h"
#include "platform/guid.h"
#include "platform/sector_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct gpt_partition {
    uint32_t number = 0; // entry index + 1
    guid type;
    guid id;
    uint64_t first_sector = 0; // logical sectors of the disk
    uint64_t last_sector = 0;  // inclusive
    uint64_t attributes = 0;
    std::u16string name; // up to its first NUL
};

struct gpt_table {
    guid disk;
    uint64_t header_sector = 0; // where this copy's header lies
    uint64_t backup_sector = 0; // where it says the other copy's header lies
    uint64_t first_usable = 0;
    uint64_t last_usable = 0;
    uint64_t entries_sector = 0;
    uint32_t entry_count = 0;
    uint32_t entry_size = 0;
    // The entries in use (type not zero), in index order.
    std::vector<gpt_partition> partitions;
};

enum class gpt_copy { primary, backup };

// The copy's header and entries, in the disk's logical sectors; none unless
// the signature, the header's size, its own sector and both CRC-32s hold,
// and its entries lie on the disk.
std::optional<gpt_table> read_gpt(byte_source& disk, gpt_copy copy);

// An empty table of 128 entries of 128 bytes, as every tool makes it, laid
// on a disk of `disk_sectors` sectors of `sector_size` bytes: the primary
// header at sector 1 with its entries after it, the backup's entries and
// header at the disk's end; none when the disk cannot hold both copies.
std::optional<gpt_table> standard_gpt(uint64_t disk_sectors, uint32_t sector_size);

// Both copies of `table` as the disk holds them: the primary header and
// entries, then the backup entries and header, each with its CRC-32s. A
// partition lies in entry `number` - 1; `table` comes from standard_gpt,
// with its disk GUID and partitions set.
std::vector<sector_run> encode_gpt(const gpt_table& table, uint32_t sector_size);

} // namespace platform
