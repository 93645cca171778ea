// What makes a listed disk that disk: its node, its device number, its size
// and, where sysfs or udev tell them, its serial number and model. A disk is
// opened only while its node still stands for the same device.
#pragma once

#include "platform/linux_roots.h"

#include <cstdint>
#include <string>

namespace platform::detail {

struct disk_identity {
    std::string node;   // /dev/sdb
    std::string number; // major:minor, "8:16"; empty when the node is gone
    uint64_t size = 0;  // bytes; 0 without a medium
    std::string serial{}; // serial number or WWN; empty when neither is known
    // The model, an MMC card's name or a loop device's backing file; empty
    // when unknown.
    std::string model{};
};

// The disk /sys/block/<name>.
disk_identity identity_of(const linux_roots& roots, const std::string& name);

// The device `node` stands for now: the device number of the node itself when
// it is a block device; sysfs's word for the name otherwise (the plain files
// of a fake tree).
disk_identity identity_now(const linux_roots& roots, const std::string& node);

// How the device now differs from the one listed, worded to follow the disk's
// \\.\PhysicalDriveN name; empty when it is the same. A medium taken out is no
// difference: the medium check reports it.
std::string replacement(const disk_identity& listed, const disk_identity& now);

} // namespace platform::detail
