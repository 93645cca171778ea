#include "cli/output.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A name read from a disk prints as what it holds, never as what a terminal
// would do with it; the table's columns line up on the printed form.
TEST(cli_output, control_characters_in_a_table_print_as_visible_escapes)
{
    const struct {
        QString name;
        const char* printed;
    } rows[] = {
        {QStringLiteral("plain.txt"), "plain.txt"},
        {QStringLiteral("\x1b[31mred.txt"), "\\x1b[31mred.txt"},
        {QStringLiteral("two\nlines\r.txt"), "two\\x0alines\\x0d.txt"},
        {QStringLiteral("tab\there"), "tab\\x09here"},
        {QString(QChar(0x7f)) + QStringLiteral("del"), "\\x7fdel"},
        {QString(QChar(0x9b)) + QStringLiteral("2J"), "\\x9b2J"}, // C1: the one-character escape
        {QStringLiteral("Zur\u00fcck \u65e5\u672c.txt"), "Zur\u00fcck \u65e5\u672c.txt"},
        {QStringLiteral("\\\\.\\PhysicalDrive0"), "\\\\.\\PhysicalDrive0"}, // backslashes stay as they are
    };
    qsizetype width = 4; // "name"
    for (const auto& r : rows)
        width = std::max(width, QString::fromUtf8(r.printed).size());
    std::vector<QStringList> table = {{"#", "name", "size"}};
    QString expected = QStringLiteral("#  ") + QStringLiteral("name").leftJustified(width + 2) + "size\n";
    for (const auto& r : rows) {
        table.push_back({"1", r.name, "2"});
        expected += QStringLiteral("1  ") + QString::fromUtf8(r.printed).leftJustified(width + 2) + "2\n";
    }
    testing::internal::CaptureStdout();
    print_table(table);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected.toStdString());
}

} // namespace
