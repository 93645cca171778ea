// The machine's disks as they were when the backend was made (see
// linux_disk_listing.h), each opened only while its node still stands for
// that device, and through udisks2 where the process may not open the node
// itself; their partitions as volumes with the mount points of
// /proc/self/mountinfo.
#pragma once

#include "platform/device_backend.h"
#include "platform/linux_disk_identity.h"
#include "platform/linux_roots.h"
#include "platform/udisks_open.h"
#include "platform/volume_naming.h"

#include <mutex>

namespace platform {

class linux_backend final : public device_backend {
public:
    // This machine, its devices opened through udisks2 where their nodes refuse us.
    linux_backend();
    // The machine under `roots`, whose devices `udisks` opens where their
    // nodes refuse us.
    linux_backend(linux_roots roots, udisks_opener udisks);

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
    opened_bytes open(const disk_entry& disk, unsigned desired_access, unsigned flags) const override;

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
    // The disk opened for reading through its node alone: listing and naming
    // volumes asks nothing of udisks2 (no password at start); udev names the
    // file systems of those we cannot read.
    static std::unique_ptr<device_bytes> node_bytes(const disk_entry& disk);
    std::unique_ptr<device_bytes> node_bytes(const volume_entry& volume) const;
    // The disk opened by udisks2, whose node refused us as `denied` says.
    opened_bytes open_through_udisks(const disk_entry& disk, unsigned desired_access,
                                     const opened_bytes& denied) const;

    linux_roots roots_;
    udisks_opener udisks_;
    std::vector<listed_disk> listed_; // in \\.\PhysicalDriveN order
    // Once the user or polkit refused, udisks2 is not asked again until the
    // disks are listed again: its refusal, and one question at a time.
    mutable detail::volume_namer names_;
    mutable std::mutex udisks_mutex_;
    mutable std::string udisks_refusal_;
};

} // namespace platform
