// Disks that are disk image files, each entry "path" or "path@4096" (an image
// of 4096-byte logical sectors). Their volumes are the partitions the images'
// partition tables hold.
#pragma once

#include "platform/table_backend.h"

namespace platform {

class image_backend final : public table_backend {
public:
    // Entry N is \\.\PhysicalDriveN; an empty entry is a disk that is absent.
    explicit image_backend(const std::vector<std::string>& entries);
    // The ':'-separated list ZORVANE_DISKS holds; an empty list names no disk.
    static std::unique_ptr<image_backend> from_list(const std::string& list);

    std::vector<disk_entry> disks() const override;
    bool disk_size(const disk_entry& disk, uint64_t& size) const override;
    bool check_verify(const disk_entry& disk) const override;
    bool is_writable(const disk_entry& disk) const override;
    opened_bytes open(const disk_entry& disk, unsigned desired_access, unsigned flags) const override;

private:
    std::vector<disk_entry> disks_;
};

} // namespace platform
