// Block devices opened by the udisks2 service for a process that may not open
// them itself: the service asks polkit, which may ask the user, and hands a
// descriptor back over the system bus.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct udisks_reply {
    int fd = -1;          // ours to close; -1 when not opened
    std::string error;    // why not, as the service or the bus put it
    bool refused = false; // the user or polkit said no (asking again would ask the user again)
};

// Opens the device node `node` ("/dev/sdb") for reading, or for reading and
// writing. The backend takes one, so that its tests can do without a bus.
using udisks_opener = std::function<udisks_reply(const std::string& node, bool writable)>;

// The opener over the system bus: org.freedesktop.UDisks2.Block.OpenDevice.
udisks_reply udisks_open(const std::string& node, bool writable);

} // namespace platform
