// The one-value text files of sysfs and the udev database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::detail {

// The file's first line without surrounding blanks; empty when unreadable.
std::string read_line(const std::filesystem::path& file);
// The file's first line as a decimal number; 0 when unreadable or not a number.
uint64_t read_number(const std::filesystem::path& file);

} // namespace platform::detail
