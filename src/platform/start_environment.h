// What the programs take from their environment: read once by main() and
// handed down, so nothing below start-up reads a variable.
#pragma once

#include "platform/locations.h"

#include <optional>
#include <string>

namespace platform {

struct start_environment {
    std::string debug_log;                  // ZORVANE_DEBUG_LOG: a file, "-" for standard error
    std::optional<std::string> disk_images; // ZORVANE_DISKS: image files separated by ':'
    user_folders folders;                   // HOME and XDG_DATA_HOME
    std::string runtime_folder;             // XDG_RUNTIME_DIR, else TMPDIR, else /tmp
};

start_environment read_environment();

} // namespace platform
