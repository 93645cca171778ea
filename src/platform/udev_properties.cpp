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

bool udev_file_system(const std::map<std::string, std::string>& properties, fs_info& info)
{
    const auto value = [&](const char* name) {
        const auto found = properties.find(name);
        return found == properties.end() ? std::string() : found->second;
    };
    const std::string type = value("ID_FS_TYPE");
    if (type == "vfat")
        info.file_system = value("ID_FS_VERSION") == "FAT32" ? "FAT32" : "FAT";
    else if (type == "ntfs")
        info.file_system = "NTFS";
    else if (type == "exfat")
        info.file_system = "exFAT";
    else
        return false;
    info.label = value("ID_FS_LABEL");
    return true;
}

} // namespace platform::detail
