/*
 * Appends printf-style diagnostics to a file or to standard error, chosen at run time; one mutex
 * guards the target and each write.
 */
#include "platform/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

std::mutex mutex;
std::string target; // under the mutex

} // namespace

void set_debug_log(const std::string& to)
{
    std::lock_guard<std::mutex> lock(mutex);
    target = to;
}

void debug_log(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (target.empty())
        return;
    const bool to_stderr = target == "-";
    // The file is opened and closed on every call, so no file stays open between lines.
    FILE* out = to_stderr ? stderr : std::fopen(target.c_str(), "a");
    if (!out)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    if (!to_stderr)
        std::fclose(out);
}

} // namespace platform
