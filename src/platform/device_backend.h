// What the device and volume calls need of a machine: its disks in
// \\.\PhysicalDriveN order, their volumes and their bytes. One backend is
// installed at start (device_table.h): disk images, the machine's block
// devices, or disks in memory.
#pragma once

#include "platform/device.h"
#include "platform/device_bytes.h"
#include "platform/fs/probe.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct disk_entry {
    std::string backing;        // image file, block device node or memory disk name; empty if absent
    uint32_t sector_size = 512; // logical sector size
    bool removable = true;
    // What the user knows the disk by: "/dev/sdb, SanDisk Ultra", an image's
    // file name.
    std::string description;
    // The format of a container image ("EnCase image"), which is only ever
    // read; empty for a disk of plain bytes.
    std::string container{};
};

struct volume_entry {
    std::string volume_name; // \\?\Volume{GUID}\ , after its content (volume_naming.h)
    std::string device_name; // \Device\HarddiskVolumeK
    std::vector<std::string> mount_paths;
    unsigned drive_type = 0;
    uint32_t disk_number = 0;
    uint32_t partition_number = 0;
    uint64_t start = 0;  // bytes from the start of the disk
    uint64_t length = 0; // bytes
    // Its name after where it lies, which scan results saved before volumes
    // were named by content hold.
    std::string place_name{};
};

class device_backend {
public:
    virtual ~device_backend() = default;

    // Entry N is \\.\PhysicalDriveN.
    virtual std::vector<disk_entry> disks() const = 0;
    // Bytes the disk holds; false when it cannot be queried.
    virtual bool disk_size(const disk_entry& disk, uint64_t& size) const = 0;
    // Every volume of every disk, listed afresh on every call.
    virtual std::vector<volume_entry> volumes() const = 0;
    // IOCTL_STORAGE_CHECK_VERIFY: the disk's medium is still there.
    virtual bool check_verify(const disk_entry& disk) const = 0;
    // IOCTL_DISK_IS_WRITABLE.
    virtual bool is_writable(const disk_entry& disk) const = 0;
    // IOCTL_DISK_UPDATE_PROPERTIES: the system reads the disk's partition
    // table again.
    virtual table_reread reread_partition_table(const disk_entry& disk) const = 0;
    // GetVolumeInformationW: the volume's file system and label; false when
    // neither its bytes nor anything else tell them.
    virtual bool file_system(const volume_entry& volume, detail::fs_info& info) const = 0;
    // GetDiskFreeSpaceExW of a volume reached through one of its mount paths.
    virtual bool free_space(const volume_entry& volume, const std::string& mount_path,
                            uint64_t& total_bytes, uint64_t& free_bytes) const = 0;
    // Why the disk's name no longer stands for the disk listed under it,
    // worded to follow that name ("is now ..."); empty when it still does.
    virtual std::string changed_since_listing(const disk_entry& disk) const = 0;
    // The same backend with its disks listed afresh, for a drive list rebuilt
    // (a stick plugged in since); null when its disks never change.
    virtual std::unique_ptr<device_backend> listed_again() const = 0;
    // The disk's bytes opened with device::open's access and flags (never
    // query-only), or why they cannot be.
    virtual opened_bytes open(const disk_entry& disk, unsigned desired_access, unsigned flags) const = 0;
};

} // namespace platform
