/*
 * Decides which found partitions a new MBR or GPT holds and with which numbers. choose_table
 * dispatches by scheme. choose_mbr first sets aside partitions at sector 0 or past 32 bits, then
 * runs place_mbr with up to four primaries and, when more than four fit, again with three
 * primaries and the rest logical, keeping whichever keeps more. choose_gpt numbers each partition
 * inside the standard layout's usable range in turn. Each left-out entry holds its index in found
 * and a reason that left_out_text turns into words.
 */
#include "partition/table_choice.h"

#include "platform/gpt_table.h"

#include <algorithm>

namespace {

constexpr int mbr_slots = 4;
constexpr uint32_t first_logical = 5;

bool fits_32_bits(const partition_item_s& p)
{
    // The start must fit 32 bits, and the count end - start + 1 must too, hence end - start <
    // UINT32_MAX; an end before the start is refused.
    return p.start_sector <= UINT32_MAX && p.end_sector >= p.start_sector &&
           p.end_sector - p.start_sector < UINT32_MAX;
}

// The sector after every found partition that starts before `p` (a file
// system at sector 0 aside): where the record naming `p` may go.
uint64_t after_partitions_before(const QList<partition_item_s>& found, const partition_item_s& p)
{
    // Starting at 1 keeps a record off sector 0. Every partition in found counts, kept or not.
    uint64_t after = 1;
    for (const partition_item_s& other : found)
        if (other.start_sector != 0 && other.start_sector < p.start_sector)
            after = std::max(after, other.end_sector + 1);
    return after;
}

// `fitting` (indexes into `found`) in the table: the first `primaries` in
// the slots, the rest logical where a record can go before them.
table_choice place_mbr(const QList<partition_item_s>& found, const QList<qsizetype>& fitting, qsizetype primaries)
{
    table_choice choice{table_scheme::mbr, {}, {}};
    uint32_t next_logical = first_logical;
    for (qsizetype k = 0; k < fitting.size(); ++k) {
        const partition_item_s& p = found[fitting[k]];
        if (k < primaries) {
            choice.kept.append({p, uint32_t(k + 1), 0});
        } else if (primaries == mbr_slots) {
            choice.left_out.append({fitting[k], left_out_reason::more_than_four});
        } else if (const uint64_t record = after_partitions_before(found, p); record < p.start_sector) {
            // Logical numbers run 5, 6, ... over kept partitions only; one left out takes no
            // number.
            choice.kept.append({p, next_logical++, record});
        } else {
            choice.left_out.append({fitting[k], left_out_reason::no_room_for_record});
        }
    }
    return choice;
}

// Four in the slots, or with more, three there and the rest logical, where
// that keeps more of them.
table_choice choose_mbr(const QList<partition_item_s>& found)
{
    QList<left_out_partition> unfit;
    QList<qsizetype> fitting;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found[i].start_sector == 0)
            unfit.append({i, left_out_reason::at_sector_0});
        else if (!fits_32_bits(found[i]))
            unfit.append({i, left_out_reason::beyond_32_bits});
        else
            fitting.append(i);
    }
    // Up to four primaries; with four or fewer fitting, all of them go in the slots.
    table_choice choice = place_mbr(found, fitting, std::min<qsizetype>(fitting.size(), mbr_slots));
    if (fitting.size() > mbr_slots) {
        table_choice with_logical = place_mbr(found, fitting, mbr_slots - 1);
        // Only a strictly larger count wins, so a tie keeps the four-slot layout.
        if (with_logical.kept.size() > choice.kept.size())
            choice = std::move(with_logical);
    }
    choice.left_out.append(unfit);
    // Merging and sorting by index puts left_out back in found order.
    std::sort(choice.left_out.begin(), choice.left_out.end(),
              [](const left_out_partition& a, const left_out_partition& b) { return a.index < b.index; });
    return choice;
}

table_choice choose_gpt(const QList<partition_item_s>& found, uint64_t disk_sectors, uint32_t sector_size)
{
    table_choice choice{table_scheme::gpt, {}, {}};
    // When this gives no layout, every partition not at sector 0 is left out as outside_gpt.
    const std::optional<platform::gpt_table> layout = platform::standard_gpt(disk_sectors, sector_size);
    for (qsizetype i = 0; i < found.size(); ++i) {
        const partition_item_s& p = found[i];
        if (p.start_sector == 0)
            choice.left_out.append({i, left_out_reason::at_sector_0});
        else if (!layout || p.start_sector < layout->first_usable || p.end_sector > layout->last_usable ||
                 p.end_sector < p.start_sector)
            choice.left_out.append({i, left_out_reason::outside_gpt});
        else if (choice.kept.size() == qsizetype(layout->entry_count))
            choice.left_out.append({i, left_out_reason::more_than_128});
        else
            choice.kept.append({p, uint32_t(choice.kept.size() + 1), 0});
    }
    return choice;
}

} // namespace

const char* scheme_word(table_scheme scheme)
{
    return scheme == table_scheme::gpt ? "gpt" : "mbr";
}

std::optional<table_scheme> scheme_of_word(const QString& word)
{
    for (const table_scheme scheme : {table_scheme::mbr, table_scheme::gpt})
        if (word == QLatin1String(scheme_word(scheme)))
            return scheme;
    return std::nullopt;
}

const char* left_out_text(left_out_reason reason)
{
    switch (reason) {
    case left_out_reason::at_sector_0:
        return "at sector 0 (a file system without a partition table)";
    case left_out_reason::beyond_32_bits:
        return "beyond 32-bit sectors";
    case left_out_reason::more_than_four:
        return "more than four";
    case left_out_reason::no_room_for_record:
        return "no free sector before it for the record of a logical partition";
    case left_out_reason::outside_gpt:
        return "outside the sectors a GPT leaves to partitions";
    case left_out_reason::more_than_128:
        return "more than 128";
    }
    // Reached only for a value outside the listed cases.
    return "";
}

table_choice choose_table(const QList<partition_item_s>& found, table_scheme scheme, uint64_t disk_sectors,
                          uint32_t sector_size)
{
    return scheme == table_scheme::gpt ? choose_gpt(found, disk_sectors, sector_size) : choose_mbr(found);
}
