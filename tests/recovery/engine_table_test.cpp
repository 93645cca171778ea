/*
 * Checks that the engine table chooses as choose_engine does on the same cases, and that each
 * row's make builds a new engine that is not running, holds no results, and carves only for "raw".
 */
#include "recovery/engine_table.h"

#include <gtest/gtest.h>

namespace {

QString engine_name_for(const char* file_system, bool deep)
{
    const engine_row* row = engine_for(engines(), QString::fromLatin1(file_system), deep);
    // engine_for gives null when no row fits; that case is shown as "none".
    return row ? row->name : QStringLiteral("none");
}

TEST(engine_table, chooses_by_file_system_unless_a_deep_scan_is_asked)
{
    const struct {
        const char* file_system;
        const char* plain;
    } cases[] = {
        {"FAT32", "fat"}, {"FAT", "fat"},    {"FATX", "fat"},   {"NTFS", "ntfs"},  {"ntfs", "none"},
        {"NTFS ", "none"}, {"exFAT", "exfat"}, {"EXFAT", "none"}, {"", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine_name_for(c.file_system, false), c.plain) << c.file_system;
        EXPECT_EQ(engine_name_for(c.file_system, true), "raw") << c.file_system;
    }
}

// Only the carving engine keeps its results in a scan-result file.
TEST(engine_table, each_row_makes_an_idle_engine_of_its_own)
{
    QStringList names;
    for (const engine_row& row : engines()) {
        SCOPED_TRACE(row.name.toStdString());
        names << row.name;
        const std::unique_ptr<recovery_base_c> engine = row.make();
        ASSERT_TRUE(engine);
        EXPECT_FALSE(engine->isRunning());
        EXPECT_EQ(engine->carves(), row.name == "raw");
        EXPECT_TRUE(engine->results({}).empty());
    }
    // The rows must come in this order.
    EXPECT_EQ(names, QStringList({"fat", "exfat", "ntfs", "raw"}));
}

} // namespace
