// Disks that are disk image files, each entry "path" or "path@4096" (an image
// of 4096-byte logical sectors), with "@map=disk.map" naming the GNU ddrescue
// mapfile of a rescued image ("path.map" beside it is taken without): what
// the map does not mark rescued reads as bad sectors. An image is raw bytes,
// a split raw image named by its first part ("disk.001"), or a container
// (EnCase, VHD, VHDX, QCOW, VMDK) told by its content, whose media is the
// disk and which is only ever read. Their volumes are the partitions the
// images' partition tables hold.
#pragma once

#include "platform/image_kind.h"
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
    struct image {
        disk_entry disk;
        std::string map; // empty: "path.map" if there is one
        image_kind kind = image_kind::raw;
    };
    static image parse_entry(const std::string& text);
    // The image the disk was listed from; null for a disk not of this backend.
    const image* image_of(const disk_entry& disk) const;
    // The mapfile of the disk's image, or empty when it has none.
    std::string map_of(const image& i) const;

    std::vector<image> images_;
};

} // namespace platform
