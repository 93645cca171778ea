// A backend's disks with disk images added after them for the rest of the
// run ("Open image" in the program): the images are listed, opened and
// probed by an image_backend of their own, numbered after the disks of the
// backend beneath, and their volumes after its volumes.
#pragma once

#include "platform/image_backend.h"

namespace platform {

class added_images_backend final : public device_backend {
public:
    // `entries` as ZORVANE_DISKS takes them ("disk.E01", "disk.img@4096").
    added_images_backend(std::shared_ptr<const device_backend> beneath, std::vector<std::string> entries);

    std::vector<disk_entry> disks() const override;
    bool disk_size(const disk_entry& disk, uint64_t& size) const override;
    std::vector<volume_entry> volumes() const override;
    bool check_verify(const disk_entry& disk) const override;
    bool is_writable(const disk_entry& disk) const override;
    table_reread reread_partition_table(const disk_entry& disk) const override;
    bool file_system(const volume_entry& volume, detail::fs_info& info) const override;
    bool free_space(const volume_entry& volume, const std::string& mount_path, uint64_t& total_bytes,
                    uint64_t& free_bytes) const override;
    std::string changed_since_listing(const disk_entry& disk) const override;
    std::unique_ptr<device_backend> listed_again() const override;
    opened_bytes open(const disk_entry& disk, unsigned desired_access, unsigned flags) const override;

private:
    // The backend a disk was listed by.
    const device_backend& owner_of(const disk_entry& disk) const;
    // The backend a volume was listed by, with the volume as that backend
    // numbers it.
    std::pair<const device_backend*, volume_entry> owner_of(const volume_entry& volume) const;

    std::shared_ptr<const device_backend> beneath_;
    std::vector<std::string> entries_;
    image_backend images_;
};

} // namespace platform
