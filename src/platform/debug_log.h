// Diagnostic lines that serve no user: written only where start-up says
// (ZORVANE_DEBUG_LOG: a file to append to, "-" for standard error). Never
// standard output.
#pragma once

#include <string>

namespace platform {

// Where the lines go from now on; empty: nowhere, as before it is called.
void set_debug_log(const std::string& target);

// printf-style; the text is written as given, with no newline added.
void debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace platform
