// Where the machine's device folders are; a test points them at a fake tree.
#pragma once

#include <filesystem>

namespace platform {

struct linux_roots {
    std::filesystem::path sys = "/sys";
    std::filesystem::path proc = "/proc";
    std::filesystem::path dev = "/dev";
    std::filesystem::path run_udev = "/run/udev";
};

} // namespace platform
