/*
 * Checks parse_arguments against the command table. Each table row gives one command and its
 * words, and says whether parsing succeeds. A row that parses also gives the operands, flags,
 * option values and repeated ids it must yield. A row that fails gives a piece of the error text.
 * A second test walks every command's options and makes sure no long or short name repeats within
 * a command or reuses help and h.
 */
#include "cli/arguments.h"
#include "cli/command_table.h"

#include <gtest/gtest.h>

namespace {

// values keeps one value per option, so the last one given wins: "--to d" then "--to e" yields
// "e". ids keeps every "--id" in order.
struct parse_case {
    const char* command;
    QStringList words;
    bool parsed;
    QStringList positional;
    QStringList flags; // in the order of the option table
    std::map<QString, QString> values;
    QStringList ids;
    const char* error; // a part of the parser's complaint
};

TEST(cli_arguments, reads_each_command_by_its_own_options)
{
    // Spellings are normalised: "-q" becomes "--quiet", and "--save=a.sav" equals "--save a.sav".
    // Flags come out in table order, so "--json --deep" gives "--deep", "--json".
    const parse_case cases[] = {
        {"scan", {"1", "--json", "--deep", "--save", "a.sav"}, true, {"1"}, {"--deep", "--json"}, {{"--save", "a.sav"}}, {}, ""},
        {"scan", {"--save=a.sav", "2", "-q"}, true, {"2"}, {"--quiet"}, {{"--save", "a.sav"}}, {}, ""},
        {"recover", {"1", "--id", "4", "--to", "d", "--id", "7", "--to", "e"}, true, {"1"}, {}, {{"--to", "e"}}, {"4", "7"}, ""},
        {"restore-mbr", {"0", "b.bin", "--yes"}, true, {"0", "b.bin"}, {"--yes"}, {}, {}, ""},
        {"disks", {"-h"}, true, {}, {"--help"}, {}, {}, ""},
        {"volumes", {"--help", "--json"}, true, {}, {"--help", "--json"}, {}, {}, ""},
        {"recover", {"--", "--all"}, true, {"--all"}, {}, {}, {}, ""}, // after "--", words are operands
        {"find-partitions", {"0", "--bogus"}, false, {}, {}, {}, {}, "bogus"},
        {"disks", {"--yes"}, false, {}, {}, {}, {}, "yes"},          // an option of another command
        {"recover", {"1", "--to"}, false, {}, {}, {}, {}, "to"},     // no value
        {"volumes", {"--json=yes"}, false, {}, {}, {}, {}, "json"},  // a flag takes no value
        {"load", {"-x"}, false, {}, {}, {}, {}, "x"},
    };
    for (const parse_case& c : cases) {
        // Labels any failure with the row's command and words, so the failing case can be found.
        SCOPED_TRACE(QString(QLatin1String(c.command) + u' ' + c.words.join(u' ')).toStdString());
        const cli_command* command = find_command(QLatin1String(c.command));
        ASSERT_NE(command, nullptr);
        arguments args;
        QString error;
        ASSERT_EQ(parse_arguments(*command, c.words, args, error), c.parsed) << error.toStdString();
        // A rejected row only checks that the complaint names the offending word; the output
        // fields are left unchecked.
        if (!c.parsed) {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(args.command, QLatin1String(c.command));
        EXPECT_EQ(args.positional, c.positional);
        EXPECT_EQ(args.flags, c.flags);
        EXPECT_EQ(args.values, c.values);
        EXPECT_EQ(args.ids, c.ids);
    }
}

TEST(cli_arguments, every_option_has_one_long_name_per_command)
{
    for (const cli_command& command : cli_commands()) {
        // Seeded with help and h because every command accepts them ("disks -h" gives "--help"),
        // so no option may reuse either name.
        QStringList names{"help", "h"};
        for (const cli_option& option : command.options) {
            EXPECT_FALSE(names.contains(QLatin1String(option.name))) << command.name << " --" << option.name;
            names << QLatin1String(option.name);
            if (option.short_name) {
                // Short names share the list with long names, so a one-letter long name also
                // clashes with a short one.
                EXPECT_FALSE(names.contains(QString(QLatin1Char(option.short_name)))) << command.name;
                names << QString(QLatin1Char(option.short_name));
            }
        }
    }
}

} // namespace
