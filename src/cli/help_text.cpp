/*
 * Builds the help and usage texts from the command table, so a new row or option appears here
 * without any edits. wrapped breaks text at 80 columns, columns sets option names beside their
 * wrapped help, and program_help lists every command with its summary indented on the lines below
 * it.
 */
#include "cli/help_text.h"

#include "cli/command_table.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr qsizetype line_width = 80;

// `text` broken at blanks into lines of at most line_width, every line after
// the first indented by `indent`; the first continues a line already `indent` wide.
QString wrapped(const QString& text, qsizetype indent)
{
    QString out;
    qsizetype column = indent;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A word moves to a new line only when it is not the first word on the current line. A
        // word wider than the line therefore stays as one overlong line. For example, at indent 6
        // and column 70, a 12-letter word needs 70+1+12=83 columns, which is more than 80, so it
        // starts a new line.
        if (column > indent && column + 1 + word.size() > line_width) {
            out += u'\n' + QString(indent, u' ');
            column = indent;
        } else if (column > indent) {
            out += u' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    // The result always ends in a newline; empty text gives just "\n".
    return out + u'\n';
}

// Two columns: the left padded to its widest cell, the right wrapped beside it.
QString columns(const std::vector<std::pair<QString, QString>>& rows)
{
    qsizetype width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    QString out;
    for (const auto& [left, right] : rows)
        out += QStringLiteral("  ") + left.leftJustified(width + 2) + wrapped(right, width + 4);
    return out;
}

QString option_names(const cli_option& option)
{
    // Four blanks take the place of "-x, " so that long names line up whether or not the option
    // has a short form.
    QString names = option.short_name ? QStringLiteral("-%1, ").arg(QLatin1Char(option.short_name))
                                      : QStringLiteral("    ");
    names += QStringLiteral("--") + QLatin1String(option.name);
    if (option.value_name)
        names += u' ' + QLatin1String(option.value_name);
    return names;
}

} // namespace

QString usage_line(const cli_command& command)
{
    QString line = QStringLiteral("usage: zorvane-cli %1 [options]").arg(QLatin1String(command.name));
    // An empty operands string adds nothing, so "disks" gets no trailing blank.
    if (*command.operands)
        line += u' ' + QLatin1String(command.operands);
    return line;
}

QString command_help(const cli_command& command)
{
    // Every command lists -h/--help first, even though no table row holds it; main() checks for
    // --help after parsing.
    std::vector<std::pair<QString, QString>> rows = {{QStringLiteral("-h, --help"), QStringLiteral("show this help")}};
    for (const cli_option& option : command.options)
        rows.push_back({option_names(option), QLatin1String(option.help)});
    return usage_line(command) + QStringLiteral("\n\n") + wrapped(QLatin1String(command.summary), 0) +
           QStringLiteral("\noptions:\n") + columns(rows);
}

QString program_help()
{
    // A command's operands can be long: its summary goes on the lines below it.
    QString listed;
    for (const cli_command& command : cli_commands())
        listed += QStringLiteral("  ") + (QLatin1String(command.name) + u' ' + QLatin1String(command.operands)).trimmed() +
                  QStringLiteral("\n      ") + wrapped(QLatin1String(command.summary), 6);
    return QStringLiteral("usage: zorvane-cli COMMAND [options] [OPERANDS]\n"
                          "       zorvane-cli COMMAND --help\n"
                          "       zorvane-cli --version\n\ncommands:\n") +
           listed + u'\n' +
           wrapped(QStringLiteral("DISK is a disk number or its \\\\.\\PhysicalDriveN path; VOLUME is a row of "
                                  "the volume list (1 = the first), a mount path or a volume name. With "
                                  "ZORVANE_DISKS set to a ':'-separated list of disk image files, those "
                                  "images are the disks."),
                   0) +
           u'\n' +
           wrapped(QStringLiteral("Exit status: 0 done; 1 failed; 2 bad command line or a write not "
                                  "confirmed; 3 done, but some files or sectors could not be read or "
                                  "written."),
                   0) +
           u'\n' + wrapped(QStringLiteral("zorvane-cli COMMAND --help lists the options of COMMAND; "
                                          "man zorvane-cli tells the keys of the JSON output."),
                           0);
}
