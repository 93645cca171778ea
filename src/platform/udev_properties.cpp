/*
 * Reads a block device's udev record and maps its file-system properties to the probe's names, so
 * a volume can be named without reading its bytes.
 */
#include "platform/udev_properties.h"

#include <fstream>

namespace platform::detail {

std::map<std::string, std::string> udev_properties(const std::filesystem::path& run_udev,
                                                   const std::string& device_number)
{
    std::map<std::string, std::string> properties;
    if (device_number.empty())
        return properties;
    // `device_number` is "major:minor", so "8:16" reads data/b8:16. A missing file leaves the
    // stream failed, and the loop never runs.
    std::ifstream in(run_udev / "data" / ("b" + device_number));
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        // Only "E:KEY=VALUE" lines count. For example, "E:ID_FS_TYPE=ext4" stores ID_FS_TYPE as
        // ext4. A later line with the same key overwrites the earlier one.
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
    // udev's names of the file systems the probe knows, and the probe's.
    static const std::map<std::string, std::string> names = {
        {"ntfs", "NTFS"},   {"exfat", "exFAT"}, {"ext2", "ext2"},        {"ext3", "ext3"},
        {"ext4", "ext4"},   {"btrfs", "btrfs"}, {"xfs", "XFS"},          {"swap", "swap"},
        {"LVM2_member", "LVM2"}, {"crypto_LUKS", "LUKS"},
    };
    const std::string type = value("ID_FS_TYPE");
    const auto name = names.find(type);
    // vfat is kept out of the table because its name depends on ID_FS_VERSION. FAT32 stays
    // "FAT32", and any other version, or none, becomes "FAT".
    if (type == "vfat")
        info.file_system = value("ID_FS_VERSION") == "FAT32" ? "FAT32" : "FAT";
    else if (name != names.end())
        info.file_system = name->second;
    else
        return false;
    // A missing label sets info.label to empty rather than leaving an earlier value.
    info.label = value("ID_FS_LABEL");
    return true;
}

} // namespace platform::detail
