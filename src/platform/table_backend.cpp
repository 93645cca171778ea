/*
 * Lists the volumes of a backend whose disks carry their own partition tables, opening each disk
 * read-only. A volume's file system and free space are probed by reopening its disk by
 * disk_number. Because disk numbers are positions in disks(), this depends on that list keeping
 * its order between calls. The change hooks report nothing: no change, no new listing, and no
 * block device whose table could be reread.
 */
#include "platform/table_backend.h"

#include "platform/device.h"
#include "platform/partition_table.h"
#include "platform/volume_identity.h"
#include "platform/volume_naming.h"
#include "platform/volume_probe.h"
#include "platform/volumes.h"

namespace platform {

std::vector<volume_entry> table_backend::volumes() const
{
    const device_backend& backend = *this;
    std::vector<volume_entry> result;
    const std::vector<disk_entry> disks = backend.disks();
    // `n` is both the loop index and the disk_number stored in each entry. A disk whose size or
    // bytes cannot be had is skipped, which leaves a gap in disk numbers but not in device names.
    for (uint32_t n = 0; n < disks.size(); ++n) {
        uint64_t size = 0;
        if (!backend.disk_size(disks[n], size))
            continue;
        const std::unique_ptr<device_bytes> disk =
            backend.open(disks[n], device::generic_read, device::normal).bytes;
        if (!disk)
            continue;
        std::vector<detail::partition_entry> partitions = detail::read_partition_table(*disk);
        // A disk without a table is one volume, which a deep scan can search
        // whatever its file system.
        if (partitions.empty())
            partitions.push_back({1, 0, size});
        for (const detail::partition_entry& p : partitions) {
            volume_entry v;
            v.place_name = detail::place_name(disks[n].backing, p.start);
            // Device names count across all disks. The third volume listed is HarddiskVolume3,
            // whichever disk it lies on.
            v.device_name = detail::volume_device_name(unsigned(result.size() + 1));
            v.mount_paths = {disks[n].backing + '#' + std::to_string(p.number)};
            v.drive_type = volumes::drive_removable;
            v.disk_number = n;
            v.partition_number = p.number;
            v.start = p.start;
            v.length = p.length;
            // The lambda captures `disk` and `v` by reference. The namer runs it only for a place
            // it has not seen, and it runs before `v` is moved into `result`.
            v.volume_name =
                names_.name(v.place_name, v.length, [&] { return detail::content_identity(disk.get(), v); });
            result.push_back(std::move(v));
        }
    }
    return result;
}

namespace {

// The bytes of the disk the volume lies on; null when they cannot be read.
std::unique_ptr<device_bytes> volume_disk(const table_backend& backend, const volume_entry& volume)
{
    const std::vector<disk_entry> disks = backend.disks();
    if (volume.disk_number >= disks.size())
        return nullptr;
    return backend.open(disks[volume.disk_number], device::generic_read, device::normal).bytes;
}

} // namespace

bool table_backend::file_system(const volume_entry& volume, detail::fs_info& info) const
{
    // An out-of-range disk number or an unopenable disk passes null, and probe_volume answers that
    // with false.
    return probe_volume(volume_disk(*this, volume).get(), volume, info);
}

bool table_backend::free_space(const volume_entry& volume, const std::string&, uint64_t& total_bytes,
                               uint64_t& free_bytes) const
{
    return probed_free_space(volume_disk(*this, volume).get(), volume, total_bytes, free_bytes);
}

std::string table_backend::changed_since_listing(const disk_entry&) const
{
    return {};
}

std::unique_ptr<device_backend> table_backend::listed_again() const
{
    return nullptr;
}

table_reread table_backend::reread_partition_table(const disk_entry&) const
{
    return {reread_outcome::not_a_block_device, {}};
}

} // namespace platform
