/*
 * Reads one-value text files, keeping only the first line, trimmed of spaces, tabs and line ends.
 */
#include "platform/sysfs_text.h"

#include <fstream>

namespace platform::detail {

std::string read_line(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    // An unopenable file leaves getline failed and `line` empty, which then returns {}.
    std::getline(in, line);
    const char* blanks = " \t\r\n";
    const size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

uint64_t read_number(const std::filesystem::path& file)
{
    const std::string line = read_line(file);
    // Without this check, stoull would accept a leading sign or stop at the first non-digit. The
    // catch turns values past 64 bits into 0.
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    try {
        return std::stoull(line);
    } catch (...) {
        return 0;
    }
}

} // namespace platform::detail
