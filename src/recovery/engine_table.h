// The file-recovery engines, one row each: its name, which scans it fits and
// how one is made. The scan session makes its engine from the row that fits;
// what else differs between engines is theirs to answer.
#pragma once

#include "recovery/recovery_base.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct engine_row {
    QString name; // in the JSON output: "fat", "exfat", "ntfs", "raw"
    // Whether it scans a volume of `file_system` (as the volume list names
    // it), for a deep scan or not.
    std::function<bool(const QString& file_system, bool deep)> fits;
    std::function<std::unique_ptr<recovery_base_c>()> make;
};

using engine_table = std::vector<engine_row>;

// The program's engines: a deep scan always carves; otherwise "NTFS" or
// "exFAT" exactly, or any name that begins with "FAT"; anything else (an
// unknown file system) has no engine.
const engine_table& engines();

// The first row of `table` that fits; null when none does.
const engine_row* engine_for(const engine_table& table, const QString& file_system, bool deep);
