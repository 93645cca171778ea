/*
 * Lists the machine's disks once, at construction, from sysfs, and keeps each disk's identity so
 * later calls can tell whether its node still stands for the same device. Volumes are listed
 * afresh on each call: the partition folders under a disk's sysfs folder, or the whole disk when
 * it has none but holds a file system. Each volume is named from the bytes of its node and given
 * its mount points from mountinfo. Reading for listing goes through the node alone. open falls
 * back to the udisks opener only when the node refuses with EACCES or EPERM, asks it one question
 * at a time, and stops asking once it has refused.
 */
#include "platform/linux_backend.h"

#include "platform/device.h"
#include "platform/file_bytes.h"
#include "platform/linux_disk_listing.h"
#include "platform/linux_partition_reread.h"
#include "platform/mbr_table.h"
#include "platform/partition_table.h"
#include "platform/sysfs_text.h"
#include "platform/udev_properties.h"
#include "platform/volume_identity.h"
#include "platform/volume_naming.h"
#include "platform/volume_probe.h"
#include "platform/volumes.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

using detail::read_line;
using detail::read_number;

namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// A mountinfo path, where the kernel writes a blank or a backslash as \ooo;
// a backslash without three octal digits stays as it is.
std::string unescaped(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
            is_octal(field[i + 3])) {
            // Three octal digits give the byte: "\040" is 0*64 + 4*8 + 0 = 32, a blank; the bound
            // i + 3 < size keeps all three digits inside the field.
            text += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            // Together with the loop's own increment this moves past all four characters of the
            // escape.
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// mountinfo: mount points by "major:minor", in the order mounted.
std::map<std::string, std::vector<std::string>> mount_points(const fs::path& mountinfo)
{
    std::map<std::string, std::vector<std::string>> points;
    // A missing or unreadable file yields an empty map, so no volume gets mount points.
    std::ifstream in(mountinfo);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        // The first five fields of a mountinfo line are the mount ID, the parent ID, major:minor,
        // the root within the file system and the mount point; shorter lines are skipped.
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        const std::string path = unescaped(point);
        auto& list = points[device];
        // A device mounted twice at the same place keeps that place once; distinct places keep
        // their mount order.
        if (std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(path);
    }
    return points;
}

} // namespace

// The default roots are /sys, /proc, /dev and /run/udev, with udisks_open as the opener.
linux_backend::linux_backend() : linux_backend(linux_roots{}, udisks_open) {}

linux_backend::linux_backend(linux_roots roots, udisks_opener udisks)
    : roots_(std::move(roots)), udisks_(std::move(udisks))
{
    // The listing is taken only here; later calls see these disks in this order until listed_again
    // builds a new backend, and a disk's index in listed_ is the disk number its volumes carry.
    for (const std::string& name : detail::listed_disk_names(roots_.sys / "block")) {
        listed_disk disk;
        disk.identity = detail::identity_of(roots_, name);
        disk.entry.backing = disk.identity.node;
        // The description is the node, with ", " and the model appended when sysfs or udev gave
        // one.
        disk.entry.description = disk.identity.node;
        if (!disk.identity.model.empty())
            disk.entry.description += ", " + disk.identity.model;
        const fs::path dir = sysfs_dir(disk.entry);
        const uint64_t logical = read_number(dir / "queue" / "logical_block_size");
        // A missing or zero logical block size falls back to 512.
        disk.entry.sector_size = logical ? uint32_t(logical) : 512;
        // A nonzero removable flag later gives the disk's volumes drive_removable.
        disk.entry.removable = read_number(dir / "removable") != 0;
        listed_.push_back(std::move(disk));
    }
}

fs::path linux_backend::sysfs_dir(const disk_entry& disk) const
{
    // The node's last component names the folder: /dev/sdb gives <sys>/block/sdb.
    return roots_.sys / "block" / fs::path(disk.backing).filename();
}

std::vector<disk_entry> linux_backend::disks() const
{
    std::vector<disk_entry> disks;
    for (const listed_disk& disk : listed_)
        disks.push_back(disk.entry);
    return disks;
}

bool linux_backend::disk_size(const disk_entry& disk, uint64_t& size) const
{
    const fs::path file = sysfs_dir(disk) / "size";
    // An empty node or a missing size file yields false and leaves size untouched.
    if (disk.backing.empty() || !fs::exists(file))
        return false;
    size = read_number(file) * 512; // sysfs counts 512-byte units
    return true;
}

// A partition of a disk, or a disk that holds a file system without a
// partition table (number 1, the whole disk).
struct linux_backend::linux_volume {
    volume_entry entry;
    std::string number; // major:minor of its own block device
};

bool linux_backend::holds_file_system(const listed_disk& disk) const
{
    // Opened through open, so a node that refuses may be read through udisks instead.
    const std::unique_ptr<device_bytes> bytes = open(disk.entry, device::generic_read, device::normal).bytes;
    uint8_t sector[512];
    // When the disk opens, its first 512 bytes alone decide; a failed read gives false without
    // asking udev.
    if (bytes)
        return bytes->read(0, sector, sizeof sector) && is_file_system_boot_sector(sector);
    detail::fs_info info;
    // When it cannot be opened, udev's properties for the disk's major:minor decide.
    return detail::udev_file_system(detail::udev_properties(roots_.run_udev, disk.identity.number), info);
}

std::vector<linux_backend::linux_volume> linux_backend::linux_volumes() const
{
    std::vector<linux_volume> result;
    // Mount points are read once per listing and matched to volumes by major:minor.
    const auto mounts = mount_points(roots_.proc / "self" / "mountinfo");
    for (uint32_t n = 0; n < listed_.size(); ++n) {
        const listed_disk& disk = listed_[n];
        std::vector<fs::path> parts;
        std::error_code ec;
        // An unreadable folder leaves parts empty, so the whole disk is tried instead.
        for (const auto& entry : fs::directory_iterator(sysfs_dir(disk.entry), ec))
            if (fs::exists(entry.path() / "partition"))
                parts.push_back(entry.path());
        // Directory order is unspecified; sorting by partition number puts partition 2 before
        // partition 10.
        std::sort(parts.begin(), parts.end(), [](const fs::path& a, const fs::path& b) {
            return read_number(a / "partition") < read_number(b / "partition");
        });
        std::vector<linux_volume> found;
        for (const fs::path& part : parts) {
            linux_volume v;
            v.number = read_line(part / "dev");
            // Until mount points are matched, a partition's only path is its node, <dev>/<folder
            // name>, such as /dev/sdb1.
            v.entry.mount_paths = {(roots_.dev / part.filename()).string()};
            v.entry.partition_number = uint32_t(read_number(part / "partition"));
            // sysfs start and size count 512-byte units whatever the disk's sector size.
            v.entry.start = read_number(part / "start") * 512;
            v.entry.length = read_number(part / "size") * 512;
            found.push_back(std::move(v));
        }
        // Only a disk with no partition folders is tried as a whole-disk volume; its start stays 0
        // and its length is the disk's size.
        if (parts.empty() && holds_file_system(disk)) {
            linux_volume v;
            v.number = disk.identity.number;
            v.entry.mount_paths = {disk.identity.node};
            v.entry.partition_number = 1;
            v.entry.length = disk.identity.size;
            found.push_back(std::move(v));
        }
        // One read-only handle per disk, through the node only; it may be null and is passed on as
        // it is.
        const std::unique_ptr<device_bytes> bytes = node_bytes(disk.entry);
        for (linux_volume& v : found) {
            // Placed by its node; mounted, its mount points replace the node.
            v.entry.place_name = detail::place_name(v.entry.mount_paths[0], v.entry.start);
            // content_identity is passed as a callable, so the disk's bytes are read only when
            // names_ asks for them.
            v.entry.volume_name = names_.name(v.entry.place_name, v.entry.length,
                                              [&] { return detail::content_identity(bytes.get(), v.entry); });
            // Device names count volumes across all disks from 1: two partitions on disk 0 and one
            // on disk 1 get 1, 2 and 3.
            v.entry.device_name = detail::volume_device_name(unsigned(result.size() + 1));
            const auto mounted = mounts.find(v.number);
            if (mounted != mounts.end())
                v.entry.mount_paths = mounted->second;
            // n is the index into listed_ that node_bytes(volume) later uses to find the volume's
            // disk.
            v.entry.disk_number = n;
            v.entry.drive_type = disk.entry.removable ? volumes::drive_removable : volumes::drive_fixed;
            result.push_back(std::move(v));
        }
    }
    return result;
}

std::vector<volume_entry> linux_backend::volumes() const
{
    std::vector<volume_entry> result;
    // Drops the major:minor numbers that only this file uses.
    for (linux_volume& v : linux_volumes())
        result.push_back(std::move(v.entry));
    return result;
}

bool linux_backend::file_system(const volume_entry& volume, detail::fs_info& info) const
{
    // The volume's bytes are probed first; a null handle from an unopenable node is passed to
    // probe_volume as it is.
    if (probe_volume(node_bytes(volume).get(), volume, info))
        return true;
    // For udev the volume's major:minor is needed, so it is looked up by name in a fresh listing;
    // a volume no longer listed yields false.
    for (const linux_volume& v : linux_volumes())
        if (v.entry.volume_name == volume.volume_name)
            return detail::udev_file_system(detail::udev_properties(roots_.run_udev, v.number), info);
    return false;
}

bool linux_backend::check_verify(const disk_entry& disk) const
{
    uint64_t size = 0;
    // A disk whose size reads as zero, such as a reader without a card, fails.
    return disk_size(disk, size) && size > 0;
}

bool linux_backend::is_writable(const disk_entry& disk) const
{
    // Asks the kernel whether this process may write the node, without opening it.
    return ::access(disk.backing.c_str(), W_OK) == 0;
}

table_reread linux_backend::reread_partition_table(const disk_entry& disk) const
{
    // The node is asked only while it still stands for the disk listed.
    const std::string changed = changed_since_listing(disk);
    // A changed or unlisted disk fails before any ioctl reaches its node; the message reads "the
    // disk is gone: ..." or "the disk was not listed".
    if (!changed.empty())
        return {reread_outcome::failed, "the disk " + changed};
    return detail::reread_partition_table(disk.backing, sysfs_dir(disk), disk.sector_size);
}

bool linux_backend::free_space(const volume_entry& volume, const std::string& mount_path,
                               uint64_t& total_bytes, uint64_t& free_bytes) const
{
    // An unmounted volume's path is its node, which statvfs would answer for
    // /dev itself.
    if (fs::path(mount_path).parent_path() == roots_.dev)
        return probed_free_space(node_bytes(volume).get(), volume, total_bytes, free_bytes);
    // A mounted path is answered by statvfs for the file system mounted there.
    struct statvfs st;
    if (::statvfs(mount_path.c_str(), &st) != 0)
        return false;
    // f_frsize is the unit of f_blocks and f_bfree; casting first keeps the product in 64 bits.
    total_bytes = uint64_t(st.f_blocks) * st.f_frsize;
    free_bytes = uint64_t(st.f_bfree) * st.f_frsize;
    return true;
}

std::unique_ptr<device_backend> linux_backend::listed_again() const
{
    // A new backend over the same roots and opener lists the disks again and starts with no stored
    // udisks refusal.
    return std::make_unique<linux_backend>(roots_, udisks_);
}

std::string linux_backend::changed_since_listing(const disk_entry& disk) const
{
    // Matches by node; the text is empty while the node still stands for the listed device.
    for (const listed_disk& listed : listed_)
        if (listed.entry.backing == disk.backing)
            return detail::replacement(listed.identity, detail::identity_now(roots_, disk.backing));
    return "was not listed";
}

std::unique_ptr<device_bytes> linux_backend::node_bytes(const volume_entry& volume) const
{
    const std::vector<disk_entry> listed = disks();
    // A disk number beyond the current listing gives null.
    if (volume.disk_number >= listed.size())
        return nullptr;
    return node_bytes(listed[volume.disk_number]);
}

std::unique_ptr<device_bytes> linux_backend::node_bytes(const disk_entry& disk)
{
    // Always read-only and never through udisks, so listing and naming raise no authorization
    // prompt.
    return file_bytes::open_disk(disk.backing, device::generic_read, device::normal, disk.sector_size).bytes;
}

opened_bytes linux_backend::open(const disk_entry& disk, unsigned desired_access, unsigned flags) const
{
    opened_bytes node = file_bytes::open_disk(disk.backing, desired_access, flags, disk.sector_size);
    // Only a permission refusal goes to udisks; other errors, such as a missing node, return as
    // the node gave them.
    if (node.bytes || (node.error != EACCES && node.error != EPERM))
        return node;
    return open_through_udisks(disk, desired_access, node);
}

opened_bytes linux_backend::open_through_udisks(const disk_entry& disk, unsigned desired_access,
                                                const opened_bytes& denied) const
{
    // Callers wait here so udisks is asked one question at a time, and udisks_refusal_ is read and
    // set under the same lock.
    std::lock_guard lock(udisks_mutex_);
    std::string why = udisks_refusal_;
    // Once a refusal is stored, udisks is not asked again and the stored words are reused.
    if (why.empty()) {
        // Write access is asked for only when desired_access includes generic_write.
        const udisks_reply reply = udisks_(disk.backing, desired_access & device::generic_write);
        if (reply.fd >= 0)
            return {file_bytes::adopt_disk(reply.fd, disk.sector_size), 0, {}};
        // Only a refusal is kept; other udisks failures leave the next call free to ask again.
        if (reply.refused)
            udisks_refusal_ = reply.error;
        why = reply.error;
    }
    // The error code stays the node's own, with udisks's reason appended to the node's message.
    return {nullptr, denied.error,
            denied.why + ", nor did udisks2 open it (" + why + "): run as root, or join the `disk` group"};
}

} // namespace platform
