#include "platform/linux_backend.h"

#include "platform/file_bytes.h"
#include "platform/linux_disk_listing.h"
#include "platform/sysfs_text.h"
#include "platform/volume_naming.h"
#include "platform/volumes.h"

#include <algorithm>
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

// mountinfo: mount points by "major:minor", in the order mounted.
std::map<std::string, std::vector<std::string>> mount_points(const fs::path& mountinfo)
{
    std::map<std::string, std::vector<std::string>> points;
    std::ifstream in(mountinfo);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        std::string unescaped;
        for (size_t i = 0; i < point.size(); ++i) {
            if (point[i] == '\\' && i + 3 < point.size()) {
                unescaped += char(std::stoi(point.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                unescaped += point[i];
            }
        }
        auto& list = points[device];
        if (std::find(list.begin(), list.end(), unescaped) == list.end())
            list.push_back(unescaped);
    }
    return points;
}

} // namespace

linux_backend::linux_backend(linux_roots roots) : roots_(std::move(roots))
{
    for (const std::string& name : detail::listed_disk_names(roots_.sys / "block")) {
        listed_disk disk;
        disk.identity = detail::identity_of(roots_, name);
        disk.entry.backing = disk.identity.node;
        const fs::path dir = sysfs_dir(disk.entry);
        const uint64_t logical = read_number(dir / "queue" / "logical_block_size");
        disk.entry.sector_size = logical ? uint32_t(logical) : 512;
        disk.entry.removable = read_number(dir / "removable") != 0;
        listed_.push_back(std::move(disk));
    }
}

fs::path linux_backend::sysfs_dir(const disk_entry& disk) const
{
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
    if (disk.backing.empty() || !fs::exists(file))
        return false;
    size = read_number(file) * 512; // sysfs counts 512-byte units
    return true;
}

std::vector<volume_entry> linux_backend::volumes() const
{
    std::vector<volume_entry> result;
    const auto mounts = mount_points(roots_.proc / "self" / "mountinfo");
    const std::vector<disk_entry> disks = this->disks();
    for (uint32_t n = 0; n < disks.size(); ++n) {
        std::vector<fs::path> parts;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(sysfs_dir(disks[n]), ec))
            if (fs::exists(entry.path() / "partition"))
                parts.push_back(entry.path());
        std::sort(parts.begin(), parts.end());
        for (const fs::path& part : parts) {
            volume_entry v;
            const std::string node = (roots_.dev / part.filename()).string();
            v.partition_number = uint32_t(read_number(part / "partition"));
            v.start = read_number(part / "start") * 512;
            v.length = read_number(part / "size") * 512;
            v.disk_number = n;
            v.volume_name = detail::volume_guid_path(node, v.start);
            v.device_name = detail::volume_device_name(unsigned(result.size() + 1));
            const auto mounted = mounts.find(read_line(part / "dev"));
            if (mounted != mounts.end())
                v.mount_paths = mounted->second;
            v.drive_type = disks[n].removable ? volumes::drive_removable : volumes::drive_fixed;
            result.push_back(std::move(v));
        }
    }
    return result;
}

bool linux_backend::check_verify(const disk_entry& disk) const
{
    uint64_t size = 0;
    return disk_size(disk, size) && size > 0;
}

bool linux_backend::is_writable(const disk_entry& disk) const
{
    return ::access(disk.backing.c_str(), W_OK) == 0;
}

bool linux_backend::free_space(const volume_entry&, const std::string& mount_path,
                               uint64_t& total_bytes, uint64_t& free_bytes) const
{
    struct statvfs st;
    if (::statvfs(mount_path.c_str(), &st) != 0)
        return false;
    total_bytes = uint64_t(st.f_blocks) * st.f_frsize;
    free_bytes = uint64_t(st.f_bfree) * st.f_frsize;
    return true;
}

std::string linux_backend::changed_since_listing(const disk_entry& disk) const
{
    for (const listed_disk& listed : listed_)
        if (listed.entry.backing == disk.backing)
            return detail::replacement(listed.identity, detail::identity_now(roots_, disk.backing));
    return "was not listed";
}

std::unique_ptr<device_bytes> linux_backend::open(const disk_entry& disk, unsigned desired_access,
                                                  unsigned flags) const
{
    return file_bytes::open_disk(disk.backing, desired_access, flags, disk.sector_size);
}

} // namespace platform
