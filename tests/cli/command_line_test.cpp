/*
 * Runs the program through run_cli with no disks and checks only its streams and exit status.
 * Every command answers --help and -h with its usage on standard output and status 0, and the
 * top-level help lists each command. A bad command line fails with status 2 and exactly two lines
 * on standard error.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

// The eight commands the top-level help must list; each is also asked for its own help below.
const QStringList commands = {"disks", "find-partitions", "repair", "restore-mbr",
                              "volumes", "scan",            "load",   "recover"};

// Help is asked for on standard output and ends well; nothing is scanned.
TEST(cli_command_line, every_command_has_its_help_and_the_program_its_version)
{
    for (const QString& command : commands) {
        for (const char* ask : {"--help", "-h"}) {
            SCOPED_TRACE((command + ' ' + ask).toStdString());
            // The empty second argument is the disk list: help must work without any disk.
            const cli_result r = run_cli({command, ask}, {});
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out.startsWith("usage: zorvane-cli " + command.toLatin1() + " [options]")) << r.out.constData();
            EXPECT_TRUE(r.out.contains("--help")) << r.out.constData();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        }
    }
    const cli_result help = run_cli({"--help"}, {});
    EXPECT_EQ(help.status, 0);
    for (const QString& command : commands)
        EXPECT_TRUE(help.out.contains("\n  " + command.toLatin1())) << command.toStdString();
    // help followed by a command gives that command's usage, here the one naming its VOLUME
    // operand.
    const cli_result help_scan = run_cli({"help", "scan"}, {});
    EXPECT_TRUE(help_scan.out.startsWith("usage: zorvane-cli scan [options] VOLUME\n")) << help_scan.out.constData();

    const cli_result version = run_cli({"--version"}, {});
    EXPECT_EQ(version.status, 0);
    // The whole output must be the program name, a space, the build's version macro and one
    // newline, with nothing else.
    EXPECT_EQ(version.out, QByteArray("zorvane-cli " ZORVANE_VERSION "\n"));
}

// A bad command line says what is wrong, then how the command is used, and exits 2.
TEST(cli_command_line, usage_errors_name_the_fault_and_the_usage_and_exit_2)
{
    // Each row pairs a command line with text its first error line must contain and text its
    // second line must begin with; for a bad option only the option's name is required.
    const struct {
        QStringList arguments;
        const char* fault;
        const char* usage;
    } rows[] = {
        {{}, "no command given", "usage: zorvane-cli COMMAND"},
        {{"frobnicate"}, "unknown command 'frobnicate'", "usage: zorvane-cli COMMAND"},
        {{"--json", "disks"}, "no command given before --json", "usage: zorvane-cli COMMAND"},
        {{"scan", "1", "--bogus"}, "bogus", "usage: zorvane-cli scan [options] VOLUME"},
        {{"disks", "--yes"}, "yes", "usage: zorvane-cli disks [options]"},
        {{"recover", "1", "--all", "--to"}, "to", "usage: zorvane-cli recover [options] (VOLUME | --from FILE.sav)"},
        {{"volumes", "--json=1"}, "json", "usage: zorvane-cli volumes [options]"},
        {{"scan"}, "scan takes one VOLUME", "usage: zorvane-cli scan [options] VOLUME"},
        {{"restore-mbr", "0"}, "restore-mbr takes a DISK and a BACKUP file",
         "usage: zorvane-cli restore-mbr [options] DISK BACKUP --yes"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.arguments.join(' ').toStdString());
        const cli_result result = run_cli(r.arguments, {});
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.isEmpty()) << result.out.constData();
        // trimmed drops the final newline, so exactly two lines must remain: the fault, then the
        // usage.
        const QList<QByteArray> lines = result.err.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << result.err.constData();
        EXPECT_TRUE(lines[0].startsWith("zorvane-cli: ")) << result.err.constData();
        EXPECT_TRUE(lines[0].contains(r.fault)) << result.err.constData();
        EXPECT_TRUE(lines[1].startsWith(r.usage)) << result.err.constData();
    }
}

} // namespace
