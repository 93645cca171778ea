// The row of the recovery page's file table, and how each engine's entries
// become rows.
#pragma once

#include "recovery/carved_origins.h"
#include "recovery/raw_file.h"
#include "recovery/recovered_entry.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

struct recovery_item_s {
    QString name; // as shown, and as recovery writes it
    uint64_t size = 0;
    int64_t date1 = 0; // modified, seconds since 1970-01-01 UTC; 0 where unknown
    int64_t date2 = 0;
    int64_t accessed = 0; // 0 where the scan does not know it
    int64_t id = 0; // the entry's key in its engine
    uint32_t attributes = 0;
    bool checked = false;
};
Q_DECLARE_METATYPE(recovery_item_s)

recovery_item_s to_recovery_item(const recovered_entry& entry);
// A carved file is named "%08llu.%s" by its index and extension.
recovery_item_s to_recovery_item(const raw_file_s& record, int64_t id);

// The extension of a carved file, at most its eight bytes, taken as Latin-1.
QString raw_extension(const raw_file_s& record);

// The file rows of a FAT, exFAT or NTFS folder, in its children's order.
std::vector<recovery_item_s> file_rows(const recovered_entry& folder);

// The file rows of a carved group, in the group's order, each with the times
// of its origin where it has one, and its name when `renamed`; an index
// outside `records` gives no row.
std::vector<recovery_item_s> file_rows(const std::vector<raw_file_s>& records, const std::vector<int64_t>& group,
                                       const carved_origins& origins, bool renamed);
