// The partition table a disk holds now, read before the repair replaces it,
// and what of it a new table would drop.
#pragma once

#include "partition/table_choice.h"
#include "platform/bytes/byte_source.h"
#include "platform/gpt_table.h"
#include "platform/mbr_table.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A partition of a table: an MBR slot or logical partition, a GPT entry, or
// the protective slot that guards a GPT.
struct table_entry {
    int number = 0;
    uint8_t type = 0; // the MBR type; for a GPT entry the one that stands for its type GUID
    QString type_guid{}; // a GPT entry's
    uint64_t start = 0; // first sector
    uint64_t sectors = 0;
    uint32_t sector_size = 512;

    bool protective() const { return type == platform::mbr_protective_type && type_guid.isEmpty(); }
    bool in_gpt() const { return !type_guid.isEmpty(); }
    bool operator==(const table_entry&) const = default;
};

struct current_table {
    std::vector<uint8_t> sector_0; // one logical sector, as read
    uint32_t sector_size = 512;
    std::optional<platform::mbr_table> mbr;
    // The primary copy, else the backup; none without one whose CRCs hold.
    std::optional<platform::gpt_table> gpt;

    // The partitions it holds: a GPT's entries where one survives, else the
    // MBR's slots and logical partitions, the protective slot among them.
    QList<table_entry> entries() const;
    // The scheme a repair keeps: GPT where a GPT or its protective slot is.
    table_scheme scheme() const;
};

// What the disk holds; none when its sector 0 cannot be read.
std::optional<current_table> read_current_table(platform::byte_source& disk);

// The entries of `current` that the table `choice` drops: each one at whose
// first sector no kept partition starts; and an MBR written over a GPT drops
// the GPT as a whole, which its protective slot stands for.
QList<table_entry> dropped_entries(const current_table& current, const table_choice& choice);
