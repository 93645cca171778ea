#include "platform/udev_properties.h"

#include <fstream>

namespace platform::detail {

std::map<std::string, std::string> udev_properties(const std::filesystem::path& run_udev,
                                                   const std::string& device_number)
{
    std::map<std::string, std::string> properties;
    if (device_number.empty())
        return properties;
    std::ifstream in(run_udev / "data" / ("b" + device_number));
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (line.rfind("E:", 0) == 0 && equals != std::string::npos)
            properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
    }
    return properties;
}

} // namespace platform::detail
