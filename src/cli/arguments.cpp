#include "cli/arguments.h"

#include "cli/command_table.h"

#include <QCommandLineParser>

namespace {

QStringList names_of(const cli_option& option)
{
    QStringList names{QLatin1String(option.name)};
    if (option.short_name)
        names.prepend(QString(QLatin1Char(option.short_name)));
    return names;
}

} // namespace

QString arguments::value(const char* option) const
{
    const auto found = values.find(QLatin1String(option));
    return found == values.end() ? QString() : found->second;
}

bool parse_arguments(const cli_command& command, const QStringList& words, arguments& out, QString& error)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    for (const cli_option& option : command.options) {
        QCommandLineOption parsed(names_of(option));
        if (option.value_name)
            parsed.setValueName(QLatin1String(option.value_name));
        parser.addOption(parsed);
    }
    // The parser skips its first word, the program's name.
    if (!parser.parse(QStringList{QStringLiteral("zorvane-cli")} + words)) {
        error = parser.errorText();
        return false;
    }
    out.command = QLatin1String(command.name);
    out.positional = parser.positionalArguments();
    if (parser.isSet(help))
        out.flags.append(QStringLiteral("--help"));
    for (const cli_option& option : command.options) {
        const QString name = QLatin1String(option.name);
        if (!parser.isSet(name))
            continue;
        const QString word = QStringLiteral("--") + name;
        if (!option.value_name)
            out.flags.append(word);
        else if (word == QLatin1String("--id"))
            out.ids = parser.values(name);
        else
            out.values[word] = parser.value(name);
    }
    return true;
}
