// The help texts and usage lines, made from the command table.
#pragma once

#include <QString>

struct cli_command;

// "usage: zorvane-cli scan [options] VOLUME"
QString usage_line(const cli_command& command);
// The usage line, what the command does and each of its options.
QString command_help(const cli_command& command);
// Every command, the operands, the environment and the exit statuses.
QString program_help();
