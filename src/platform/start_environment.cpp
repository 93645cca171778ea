/*
 * Builds the start-up settings from process variables, each read once. An unset variable and an
 * empty one both read as an empty string, except ZORVANE_DISKS, where unset stays nullopt and
 * set-but-empty becomes an empty list.
 */
#include "platform/start_environment.h"

#include <cstdlib>

namespace platform {

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

start_environment read_environment()
{
    start_environment environment;
    environment.debug_log = variable("ZORVANE_DEBUG_LOG");
    if (const char* list = std::getenv("ZORVANE_DISKS"))
        environment.disk_images = list;
    environment.folders = {variable("HOME"), variable("XDG_DATA_HOME")};
    environment.runtime_folder = variable("XDG_RUNTIME_DIR");
    // Empty covers both unset and set-to-empty, so either case falls through to TMPDIR and then to
    // /tmp.
    if (environment.runtime_folder.empty())
        environment.runtime_folder = variable("TMPDIR");
    if (environment.runtime_folder.empty())
        environment.runtime_folder = "/tmp";
    return environment;
}

} // namespace platform
