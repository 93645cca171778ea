// A fake Linux machine whose one disk only root may open: its volumes are
// known from sysfs, udev and mountinfo alone. sda1 is ext4 "root", mounted on
// a folder; sda2 is LUKS; udev knows nothing of sda3. udisks2 refuses.
#pragma once

#include "platform/linux_roots.h"
#include "test_support.h"

#include <string>

namespace test_support {

class locked_machine {
public:
    // Builds the machine in `dir`.
    explicit locked_machine(const scratch_dir& dir);

    // Installs it as the Linux backend every device and volume call resolves against.
    void install();

    platform::linux_roots roots;
    std::string disk_node;      // /dev/sda of the machine
    std::string mounted_folder; // where sda1 is mounted
    int udisks_asked = 0;       // how often udisks2 was asked to open a disk
};

} // namespace test_support
