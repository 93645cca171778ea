// Which partition table the repair writes, and where each found partition
// goes in it.
#pragma once

#include "partition/partition_item.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

enum class table_scheme { mbr, gpt };

// "mbr" or "gpt", as --table takes it and the JSON says it.
const char* scheme_word(table_scheme scheme);
std::optional<table_scheme> scheme_of_word(const QString& word);

// Why a found partition gets no place in the table.
enum class left_out_reason {
    at_sector_0,       // a file system without a partition table: the table would overwrite its boot sector
    beyond_32_bits,    // MBR: its first sector or sector count does not fit a slot
    more_than_four,    // MBR: four partitions before it took the slots, and none could be logical
    no_room_for_record, // MBR: no free sector before it for the record that names a logical partition
    outside_gpt,       // GPT: not within the sectors a GPT leaves to partitions
    more_than_128,     // GPT: 128 partitions before it took the entries
};

// The words the CLI prints for a reason.
const char* left_out_text(left_out_reason reason);

struct left_out_partition {
    qsizetype index = 0; // in the found list
    left_out_reason reason = left_out_reason::at_sector_0;
};

struct kept_partition {
    partition_item_s partition;
    // MBR: 1-4 in the slots, 5 on for logical partitions; GPT: the entry's number.
    uint32_t number = 0;
    // MBR: the sector of the extended boot record that names a logical partition.
    uint64_t record_sector = 0;
};

struct table_choice {
    table_scheme scheme = table_scheme::mbr;
    QList<kept_partition> kept; // in found order
    QList<left_out_partition> left_out;
};

// Where the found partitions go, in found order (ascending starts), on a
// disk of `disk_sectors` logical sectors of `sector_size` bytes. MBR: up to
// four in the slots; with more, three in the slots and the rest logical, each
// named by a record in the sector after the partitions before it, where that
// keeps more than four in the slots would. GPT: one
// entry each, within the sectors the table leaves free. A partition at
// sector 0 is never kept.
table_choice choose_table(const QList<partition_item_s>& found, table_scheme scheme, uint64_t disk_sectors,
                          uint32_t sector_size);
