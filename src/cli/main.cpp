// zorvane-cli: the recovery engines from the command line.
#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/help_text.h"
#include "cli/image_operand.h"
#include "cli/output.h"
#include "platform/debug_log.h"
#include "platform/device_table.h"
#include "platform/start_environment.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The text is encoded in the locale's encoding with no escaping and no added newline, unlike
// print_line.
void print_to(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// A bad command line: why, then the usage line to follow.
int usage_error(const QString& why, const QString& usage)
{
    fail(why);
    print_to(stderr, usage + QStringLiteral("\n"));
    return exit_usage;
}

} // namespace

int main(int argc, char** argv)
{
    platform::start_environment environment = platform::read_environment();
    platform::set_debug_log(environment.debug_log);
    platform::set_user_folders(environment.folders);
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments();
    // Drops the program's own name.
    words.removeFirst();
    const QString see_help = QStringLiteral("usage: zorvane-cli COMMAND [options] (see zorvane-cli --help)");
    if (words.isEmpty())
        return usage_error(QStringLiteral("no command given"), see_help);
    const QString first = words.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        // Both "help scan" and "--help scan" show the help for scan. An unknown name, or none,
        // falls back to the help for the whole program.
        const cli_command* command = words.isEmpty() ? nullptr : find_command(words.front());
        print_to(stdout, command ? command_help(*command) : program_help());
        return exit_ok;
    }
    if (first == QLatin1String("--version")) {
        print_to(stdout, QStringLiteral("zorvane-cli " ZORVANE_VERSION "\n"));
        return exit_ok;
    }
    const cli_command* command = find_command(first);
    if (!command)
        return usage_error(first.startsWith(u'-') ? QStringLiteral("no command given before %1").arg(first)
                                                  : QStringLiteral("unknown command '%1'").arg(first),
                           see_help);
    arguments args;
    QString error;
    if (!parse_arguments(*command, words, args, error))
        return usage_error(error, usage_line(*command));
    // --help is checked only after parsing succeeds, so a bad option alongside --help still gives
    // a usage error.
    if (args.has("--help")) {
        print_to(stdout, command_help(*command));
        return exit_ok;
    }
    // An image named as the operand is the one disk of this run.
    if (const std::optional<image_operand> image = image_operand_of(*command, args)) {
        environment.disk_images = image->entry;
        args.positional.front() = image->stands_for;
    }
    // The backend is chosen only after the operand check, so it sees the image the operand named.
    platform::choose_backend(environment.disk_images);
    const int status = command->run(args);
    // A command that returns exit_usage prints its own message; the usage line is added here,
    // after it.
    if (status == exit_usage)
        print_to(stderr, usage_line(*command) + QStringLiteral("\n"));
    return status;
}
