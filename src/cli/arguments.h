// The command line of one command: its positional words and options.
#pragma once

#include <QString>
#include <QStringList>

#include <map>

struct cli_command;

struct arguments {
    QString command;
    QStringList positional;
    QStringList ids;                   // every --id value, in order
    std::map<QString, QString> values; // "--to", "--save", ...: the last value given
    QStringList flags;                 // "--json", "--yes", ... and "--help"

    bool has(const char* flag) const { return flags.contains(QLatin1String(flag)); }
    QString value(const char* option) const;
};

// Fills `out` from the words after the command word, by the options of
// `command` (and -h, --help); on an unknown option or a missing or
// unexpected value returns false with `error` set.
bool parse_arguments(const cli_command& command, const QStringList& words, arguments& out, QString& error);
