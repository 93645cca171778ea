// What the udev database knows of a block device: the E: lines of
// <run_udev>/data/b<major>:<minor>, readable without root.
#pragma once

#include "platform/fs/probe.h"

#include <filesystem>
#include <map>
#include <string>

namespace platform::detail {

// Properties by name (ID_SERIAL, ID_FS_TYPE, ...); empty when udev has no record.
std::map<std::string, std::string> udev_properties(const std::filesystem::path& run_udev,
                                                   const std::string& device_number);

// The file system udev found on the device, in the probe's names ("FAT32",
// "NTFS", "ext4", "LUKS", ...), and its label; false for any other or none.
bool udev_file_system(const std::map<std::string, std::string>& properties, fs_info& info);

} // namespace platform::detail
