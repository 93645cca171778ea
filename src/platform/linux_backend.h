// The machine's disks: whole block devices under /sys/block in name order,
// their partitions as volumes with the mount points of /proc/self/mountinfo.
#pragma once

#include "platform/device_backend.h"

#include <filesystem>

namespace platform {

// Where the machine's device folders are; a test points them at a fake tree.
struct linux_roots {
    std::filesystem::path sys = "/sys";
    std::filesystem::path proc = "/proc";
    std::filesystem::path dev = "/dev";
};

class linux_backend final : public device_backend {
public:
    explicit linux_backend(linux_roots roots = {});

    std::vector<disk_entry> disks() const override;
    bool disk_size(const disk_entry& disk, uint64_t& size) const override;
    std::vector<volume_entry> volumes() const override;
    bool check_verify(const disk_entry& disk) const override;
    bool is_writable(const disk_entry& disk) const override;
    bool free_space(const volume_entry& volume, const std::string& mount_path,
                    uint64_t& total_bytes, uint64_t& free_bytes) const override;
    std::unique_ptr<device_bytes> open(const disk_entry& disk, unsigned desired_access,
                                       unsigned flags) const override;

private:
    // /sys/block/<name> of a disk whose node is /dev/<name>.
    std::filesystem::path sysfs_dir(const disk_entry& disk) const;

    linux_roots roots_;
};

} // namespace platform
