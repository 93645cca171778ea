// What image files and disks in memory have alike: each disk holds its own
// partition table, whose partitions are the volumes (removable media with the
// mount path "<backing>#<partition number>"); their file systems and sizes
// come from the bytes; a disk is what it was named at start and never
// replaced.
#pragma once

#include "platform/device_backend.h"
#include "platform/volume_naming.h"

namespace platform {

class table_backend : public device_backend {
public:
    std::vector<volume_entry> volumes() const final;
    bool file_system(const volume_entry& volume, detail::fs_info& info) const final;
    bool free_space(const volume_entry& volume, const std::string& mount_path,
                    uint64_t& total_bytes, uint64_t& free_bytes) const final;
    std::string changed_since_listing(const disk_entry& disk) const final;
    std::unique_ptr<device_backend> listed_again() const final;
    // Nothing but the bytes knows their partitions: not_a_block_device.
    table_reread reread_partition_table(const disk_entry& disk) const final;

private:
    mutable detail::volume_namer names_;
};

} // namespace platform
