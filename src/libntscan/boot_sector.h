// The boot sectors libntscan mounts: the common NTFS parse with the limits
// of a volume the scan can map.
#pragma once

#include "platform/fs/ntfs_boot_sector.h"

#include <cstdint>
#include <optional>
#include <span>

namespace ntscan {

// The geometry of a boot sector (at least 512 bytes), or nothing when the
// sector is not a consistent NTFS boot sector.
std::optional<platform::ntfs_boot_sector> parse_boot_sector(std::span<const uint8_t> sector);

} // namespace ntscan
