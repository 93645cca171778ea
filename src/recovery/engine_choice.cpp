/*
 * Picks the engine for a volume from its file system name and whether the scan is deep.
 */
#include "recovery/engine_choice.h"

engine_kind choose_engine(const QString& file_system, bool deep_scan)
{
    // Checked first, so a deep scan of an NTFS volume still carves. The name tests are
    // case-sensitive: "FAT32" picks FAT, "fat32" picks none.
    if (deep_scan)
        return engine_raw;
    if (file_system == u"NTFS")
        return engine_ntfs;
    if (file_system == u"exFAT")
        return engine_exfat;
    if (file_system.startsWith(u"FAT"))
        return engine_fat;
    return engine_none;
}
