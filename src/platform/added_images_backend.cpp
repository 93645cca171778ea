/*
 * Stacks image disks on another device_backend. disks lists the lower backend's disks first and
 * the images after them, and volumes numbers the image volumes after the lower disks. A disk call
 * goes to images_ when an image with the same backing is listed, and to the lower backend
 * otherwise. A volume call is routed by disk_number and renumbered into the images' own count.
 * listed_again lists the lower backend afresh and rebuilds around the same entries.
 */
#include "platform/added_images_backend.h"

#include "platform/volume_naming.h"

#include <algorithm>

namespace platform {

added_images_backend::added_images_backend(std::shared_ptr<const device_backend> beneath,
                                           std::vector<std::string> entries)
    : beneath_(std::move(beneath)), entries_(std::move(entries)), images_(entries_)
{
}

std::vector<disk_entry> added_images_backend::disks() const
{
    std::vector<disk_entry> disks = beneath_->disks();
    const std::vector<disk_entry> added = images_.disks();
    disks.insert(disks.end(), added.begin(), added.end());
    return disks;
}

const device_backend& added_images_backend::owner_of(const disk_entry& disk) const
{
    const std::vector<disk_entry> added = images_.disks();
    const bool is_added = std::any_of(added.begin(), added.end(),
                                      [&](const disk_entry& image) { return image.backing == disk.backing; });
    return is_added ? images_ : *beneath_;
}

std::pair<const device_backend*, volume_entry> added_images_backend::owner_of(const volume_entry& volume) const
{
    // With 3 disks beneath, a volume on disk 4 belongs to the images' disk 1.
    const uint32_t first_added = uint32_t(beneath_->disks().size());
    if (volume.disk_number < first_added)
        return {beneath_.get(), volume};
    volume_entry own = volume;
    own.disk_number -= first_added;
    return {&images_, own};
}

bool added_images_backend::disk_size(const disk_entry& disk, uint64_t& size) const
{
    return owner_of(disk).disk_size(disk, size);
}

std::vector<volume_entry> added_images_backend::volumes() const
{
    std::vector<volume_entry> volumes = beneath_->volumes();
    const auto first_added = uint32_t(beneath_->disks().size());
    for (volume_entry v : images_.volumes()) {
        v.disk_number += first_added;
        // Image volumes get device names that continue the numbering of the combined list.
        v.device_name = detail::volume_device_name(unsigned(volumes.size() + 1));
        volumes.push_back(std::move(v));
    }
    return volumes;
}

bool added_images_backend::check_verify(const disk_entry& disk) const
{
    return owner_of(disk).check_verify(disk);
}

bool added_images_backend::is_writable(const disk_entry& disk) const
{
    return owner_of(disk).is_writable(disk);
}

table_reread added_images_backend::reread_partition_table(const disk_entry& disk) const
{
    return owner_of(disk).reread_partition_table(disk);
}

bool added_images_backend::file_system(const volume_entry& volume, detail::fs_info& info) const
{
    const auto [owner, own] = owner_of(volume);
    return owner->file_system(own, info);
}

bool added_images_backend::free_space(const volume_entry& volume, const std::string& mount_path,
                                      uint64_t& total_bytes, uint64_t& free_bytes) const
{
    const auto [owner, own] = owner_of(volume);
    return owner->free_space(own, mount_path, total_bytes, free_bytes);
}

std::string added_images_backend::changed_since_listing(const disk_entry& disk) const
{
    return owner_of(disk).changed_since_listing(disk);
}

// The images stay, after the disks listed afresh; they never change.
std::unique_ptr<device_backend> added_images_backend::listed_again() const
{
    std::shared_ptr<const device_backend> again = beneath_->listed_again();
    // When the lower backend cannot list again, no backend is returned.
    if (!again)
        return nullptr;
    return std::make_unique<added_images_backend>(std::move(again), entries_);
}

opened_bytes added_images_backend::open(const disk_entry& disk, unsigned desired_access, unsigned flags) const
{
    return owner_of(disk).open(disk, desired_access, flags);
}

} // namespace platform
