/*
 * Builds the process-wide list of volumes that can be scanned. It asks the system for volume names
 * and keeps the well-formed ones that resolve to a device name. For each it gathers mount paths,
 * label, file system and sizes, finds its partition and disk, drops optical and remote drives, and
 * sorts by first mount path. Only volumes with a known partition and disk reach the list, after an
 * empty header entry. Afterwards every disk that gave no volume is checked for a read refusal.
 * Both the list and the refusals are function-local statics that enumerate_volumes replaces.
 */
#include "disk/volume_list.h"

#include "disk/disk_access.h"
#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/volumes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace volumes = platform::volumes;

// The item plus what is needed only while building: every mount path and the drive type.
struct working_volume_s {
    volume_item_s item;
    std::vector<std::string> mount_paths;
    unsigned drive_type = 0;
};

bool well_formed_volume_name(const std::string& name)
{
    // size > 5 leaves at least one character between the four-character prefix and the trailing
    // backslash, so the substr in enumerate_volumes is never empty.
    return name.size() > 5 && name.starts_with("\\\\?\\") && name.ends_with('\\');
}

// Drive type, label, file system and sizes, each step only if the one before succeeded.
void read_volume_information(working_volume_s& v)
{
    // Callers reach this only with a non-empty first mount path.
    const std::string& path = v.mount_paths.front();
    // The drive type is stored even when the later steps fail, since locate and kept rely on it.
    v.drive_type = volumes::drive_type(path);
    std::string label, file_system;
    if (!volumes::volume_information(path, label, file_system))
        return;
    v.item.label = QString::fromStdString(label);
    v.item.file_system = QString::fromStdString(file_system);
    uint64_t total = 0, free = 0;
    if (!volumes::disk_free_space(path, total, free))
        return;
    v.item.total_bytes = total;
    v.item.free_bytes = free;
}

// The partition and the disk extent of the volume at `path` (trailing
// backslash or slash optional); false when either cannot be had.
bool query_partition(const QString& path, platform::partition_information& partition,
                     platform::disk_extent& extent)
{
    QString device_path = path;
    if (device_path.endsWith(u'\\') || device_path.endsWith(u'/'))
        device_path.chop(1);
    // A query asks nothing of the volume's bytes: where it lies is known
    // without the right to read it, and a scan says when it cannot.
    namespace device = platform::device;
    device::handle* h = device::open(device_path.toStdString(), device::query_only);
    if (!h)
        return false;
    // The extent is asked for only if the partition query succeeded; either failing gives false.
    const bool located = device::partition_info(h, &partition) && device::volume_disk_extents(h, &extent);
    device::close(h);
    return located;
}

void locate(working_volume_s& v)
{
    const bool local = v.drive_type == volumes::drive_fixed ||
                       v.drive_type == volumes::drive_removable;
    platform::partition_information partition;
    platform::disk_extent extent;
    // Volumes that are neither fixed nor removable, or cannot be located, get -1 for both numbers
    // and are dropped when the list is filled.
    if (!local || !query_partition(v.item.volume_name, partition, extent)) {
        v.item.partition_number = -1;
        v.item.disk_number = -1;
        return;
    }
    v.item.partition_number = int32_t(partition.partition_number);
    v.item.disk_number = int32_t(extent.disk_number);
    v.item.partition_bytes = partition.partition_length;
}

bool kept(const working_volume_s& v)
{
    // Only optical and remote drives are dropped here; others without a location fall out later.
    return v.drive_type != volumes::drive_cdrom && v.drive_type != volumes::drive_remote;
}

QString sort_key(const working_volume_s& v)
{
    return v.mount_paths.empty() ? QString() : QString::fromStdString(v.mount_paths.front());
}

} // namespace

QList<volume_item_s>& volume_list()
{
    static QList<volume_item_s> list;
    return list;
}

QStringList& volume_list_refusals()
{
    static QStringList refusals;
    return refusals;
}

namespace {

// A disk that gave no volume may be one the process cannot read: that is
// said, rather than an empty list. Only those disks are opened again.
QStringList refusals_of_disks_without_volumes(const QList<volume_item_s>& list)
{
    QStringList refusals;
    // Each backend disk with no listed volume is checked once.
    const size_t disks = platform::current_backend()->disks().size();
    for (size_t n = 0; n < disks; ++n) {
        const bool has_volume = std::any_of(list.begin(), list.end(), [n](const volume_item_s& v) {
            // The header entry's -1 never matches a disk index.
            return v.disk_number == int32_t(n);
        });
        if (has_volume)
            continue;
        const QString refusal = disk_read_refusal(QStringLiteral("\\\\.\\PhysicalDrive%1").arg(n));
        if (!refusal.isEmpty())
            refusals << refusal;
    }
    return refusals;
}

} // namespace

void enumerate_volumes()
{
    static const int registered = qRegisterMetaType<volume_item_s>("volume_item_s");
    (void)registered;

    QList<volume_item_s>& list = volume_list();
    list.clear();
    std::vector<std::string> names;
    if (!volumes::find_volumes(names)) {
        // When no volume can be listed at all, the list stays empty, without a header, and every
        // disk is checked for a refusal.
        volume_list_refusals() = refusals_of_disks_without_volumes(list);
        return;
    }

    std::vector<working_volume_s> working;
    for (const std::string& name : names) {
        if (!well_formed_volume_name(name))
            continue;
        std::string device_name;
        // This drops the "\\?\" prefix and the trailing backslash: "\\?\Volume{x}\" gives
        // "Volume{x}".
        if (!volumes::query_dos_device(name.substr(4, name.size() - 5), device_name))
            continue;
        working_volume_s v;
        v.item.device_name = QString::fromStdString(device_name);
        v.item.volume_name = QString::fromStdString(name);
        v.item.place_name = QString::fromStdString(volumes::place_name(name));
        volumes::path_names(name, v.mount_paths);
        // A volume with no mount path shows its device name instead.
        v.item.mount_path = v.mount_paths.empty() ? v.item.device_name
                                                  : QString::fromStdString(v.mount_paths.front());
        // Label, file system and sizes are read only through a non-empty first mount path.
        if (!v.mount_paths.empty() && !v.mount_paths.front().empty())
            read_volume_information(v);
        locate(v);
        if (kept(v))
            working.push_back(std::move(v));
    }

    // The stable sort keeps the system's order among equal keys; volumes without a mount path sort
    // first, on an empty key.
    std::stable_sort(working.begin(), working.end(),
                     [](const working_volume_s& a, const working_volume_s& b) {
                         return sort_key(a) < sort_key(b);
                     });

    list.append(volume_item_s{});
    for (const working_volume_s& v : working)
        if (v.item.partition_number != -1 && v.item.disk_number != -1)
            list.append(v.item);
    volume_list_refusals() = refusals_of_disks_without_volumes(list);
}

int query_volume_location(const QString& path, int32_t& partition_number, int32_t& disk_number)
{
    platform::partition_information partition;
    platform::disk_extent extent;
    if (!query_partition(path, partition, extent))
        return -1;
    partition_number = int32_t(partition.partition_number);
    disk_number = int32_t(extent.disk_number);
    return 0;
}

uint64_t scanned_length(const volume_item_s& volume)
{
    // total_bytes stays 0 when the volume's information or free space could not be read, and then
    // the partition length stands in.
    return volume.total_bytes != 0 ? volume.total_bytes : volume.partition_bytes;
}
