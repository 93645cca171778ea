// The machine's disks as they were when the backend was made (see
// linux_disk_listing.h), each opened only while its node still stands for
// that device; their partitions as volumes with the mount points of
// /proc/self/mountinfo.
#pragma once

#include "platform/device_backend.h"
#include "platform/linux_disk_identity.h"
#include "platform/linux_roots.h"

namespace platform {

class linux_backend final : public device_backend {
public:
    explicit linux_backend(linux_roots roots = {});

    std::vector<disk_entry> disks() const override;
    bool disk_size(const disk_entry& disk, uint64_t& size) const override;
    std::vector<volume_entry> volumes() const override;
    bool check_verify(const disk_entry& disk) const override;
    bool is_writable(const disk_entry& disk) const override;
    table_reread reread_partition_table(const disk_entry& disk) const override;
    bool file_system(const volume_entry& volume, detail::fs_info& info) const override;
    bool free_space(const volume_entry& volume, const std::string& mount_path,
                    uint64_t& total_bytes, uint64_t& free_bytes) const override;
    std::string changed_since_listing(const disk_entry& disk) const override;
    std::unique_ptr<device_backend> listed_again() const override;
    std::unique_ptr<device_bytes> open(const disk_entry& disk, unsigned desired_access,
                                       unsigned flags) const override;

private:
    struct listed_disk {
        disk_entry entry;
        detail::disk_identity identity;
    };

    struct linux_volume;

    // A disk without partitions that holds a FAT, NTFS or exFAT file system:
    // its boot sector says so, or udev when the disk cannot be read.
    bool holds_file_system(const listed_disk& disk) const;
    // The volumes with their own device numbers, listed afresh. Their file
    // system is what their bytes say or, where they cannot be read, udev.
    std::vector<linux_volume> linux_volumes() const;
    // /sys/block/<name> of a disk whose node is /dev/<name>.
    std::filesystem::path sysfs_dir(const disk_entry& disk) const;

    linux_roots roots_;
    std::vector<listed_disk> listed_; // in \\.\PhysicalDriveN order
};

} // namespace platform
