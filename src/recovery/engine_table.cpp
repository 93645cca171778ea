/*
 * Builds the table of recovery engines once, and picks the first row whose fits test accepts a
 * given file system and scan depth. Each row pairs a name and a test with a factory that makes a
 * fresh engine.
 */
#include "recovery/engine_table.h"

#include "recovery/exfat_recovery.h"
#include "recovery/fat_recovery.h"
#include "recovery/ntfs_recovery.h"
#include "recovery/raw_recovery.h"

namespace {

template <class Engine>
std::unique_ptr<recovery_base_c> make_engine()
{
    return std::make_unique<Engine>();
}

engine_table program_engines()
{
    // The carving library reads its configuration once, before its first scan.
    raw_recovery_c::initialise_library();
    return {
        {QStringLiteral("fat"), [](const QString& fs, bool deep) { return !deep && fs.startsWith(u"FAT"); },
         make_engine<fat_recovery_c>},
        {QStringLiteral("exfat"), [](const QString& fs, bool deep) { return !deep && fs == u"exFAT"; },
         make_engine<exfat_recovery_c>},
        {QStringLiteral("ntfs"), [](const QString& fs, bool deep) { return !deep && fs == u"NTFS"; },
         make_engine<ntfs_recovery_c>},
        {QStringLiteral("raw"), [](const QString&, bool deep) { return deep; }, make_engine<raw_recovery_c>},
    };
}

} // namespace

const engine_table& engines()
{
    // A function-local static, so program_engines, and with it the carving library's setup, runs
    // once, on the first call, even when several threads call.
    static const engine_table table = program_engines();
    return table;
}

const engine_row* engine_for(const engine_table& table, const QString& file_system, bool deep)
{
    // Rows are tried in table order. As the program's tests stand, no two rows accept the same
    // input: "exFAT" does not begin with "FAT", and deep scans match only the raw row.
    for (const engine_row& row : table)
        if (row.fits(file_system, deep))
            return &row;
    return nullptr;
}
