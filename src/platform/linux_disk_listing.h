// Which block devices under /sys/block are disks a user would recover from,
// and in which order they become \\.\PhysicalDrive0, 1, ...
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::detail {

// The names of the listed disks in listing order: real disks by kind (NVMe,
// SCSI/SATA/USB, MMC cards, virtio, Xen, IDE), then loop devices with a
// backing file, each kind in natural order (sd2 before sd10). Left out:
// partitions, devices of other kinds, MMC boot and RPMB areas, loop devices
// over read-only squashfs images (snaps), and devices without a medium.
std::vector<std::string> listed_disk_names(const std::filesystem::path& sys_block);

// Natural order of kernel device names: digit runs compare as numbers, other
// runs shorter first (sdz before sdaa).
bool natural_less(const std::string& a, const std::string& b);

} // namespace platform::detail
