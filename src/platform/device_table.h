// The device table the Windows-shaped names resolve against: one backend,
// installed once at start.
#pragma once

#include "platform/device_backend.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// Installs the backend every device and volume call resolves against.
void set_backend(std::unique_ptr<device_backend> backend);

// Installs the backend for this run: the disk images of the ':'-separated
// list when there is one, the machine's block devices otherwise.
void choose_backend(const std::optional<std::string>& disk_images);

// Adds the disk image `entry` ("disk.E01", "disk.img@4096", as
// ZORVANE_DISKS takes it) after the disks of the installed backend, for the
// rest of the run, when its bytes open; why they do not otherwise, and
// nothing is added.
std::string add_disk_image(const std::string& entry);

// Lists the disks afresh where the backend's disks can change (a Refresh in
// the program); until then every disk number stands for the disk listed under
// it, so whatever is numbered after the disks is rebuilt after this.
void relist_disks();

// The installed backend, one without disks until one is installed. A caller
// holds it for the whole of one call, so that the call sees one backend.
std::shared_ptr<const device_backend> current_backend();

} // namespace platform
