/*
 * choose_engine matches file system names exactly, case and spacing included, so "ntfs", "NTFS "
 * and "EXFAT" get engine_none, while a deep scan gives engine_raw for every name, even an empty
 * one.
 */
#include "recovery/engine_choice.h"

#include <gtest/gtest.h>

namespace {

TEST(engine_choice, by_file_system_unless_a_deep_scan_is_asked)
{
    const struct {
        const char* file_system;
        engine_kind plain;
    } cases[] = {
        {"FAT32", engine_fat}, {"FAT", engine_fat},   {"FATX", engine_fat},
        {"NTFS", engine_ntfs}, {"ntfs", engine_none}, {"NTFS ", engine_none},
        {"exFAT", engine_exfat}, {"EXFAT", engine_none}, {"", engine_none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_engine(c.file_system, false), c.plain) << c.file_system;
        EXPECT_EQ(choose_engine(c.file_system, true), engine_raw) << c.file_system;
    }
}

} // namespace
