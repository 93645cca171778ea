// Every command with the operands and options it takes: the one list the
// parser, the help texts and main() read. A new option is one more row.
#pragma once

#include "cli/arguments.h"

#include <vector>

struct cli_option {
    const char* name;       // the long name, without "--"
    const char* value_name; // nullptr for a flag
    const char* help;
    char short_name = 0;    // 0: none
};

struct cli_command {
    const char* name;
    const char* operands; // as the usage line shows them
    const char* summary;
    std::vector<cli_option> options;
    int (*run)(const arguments& args);
};

const std::vector<cli_command>& cli_commands();
// nullptr when no command has that name.
const cli_command* find_command(const QString& name);
