/*
 * Answers Windows-style volume queries by searching the current backend's volume list on each
 * call. Nothing is cached, so every query lists the volumes again and sees whichever backend is
 * current at that moment. Entries are matched by volume name, mount path, DOS name, or disk and
 * partition number, and the first match wins.
 */
#include "platform/volumes.h"

#include "platform/device_table.h"

namespace platform::volumes {

namespace {

bool find_by_mount_path(const device_backend& backend, const std::string& mount_path,
                        volume_entry& out)
{
    // The non-const reference lets the match be moved out of the returned list, which lives until
    // the loop ends.
    for (volume_entry& v : backend.volumes()) {
        for (const std::string& p : v.mount_paths) {
            if (p == mount_path) {
                out = std::move(v);
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool find_volumes(std::vector<std::string>& names)
{
    names.clear();
    for (const volume_entry& v : current_backend()->volumes())
        names.push_back(v.volume_name);
    // An empty list reports failure, and `names` is left cleared.
    return !names.empty();
}

bool query_dos_device(const std::string& dos_name, std::string& device_name)
{
    // The length check keeps a longer name that shares the prefix from matching. Allowing 4 prefix
    // bytes and 1 trailing backslash, the size must be exactly the DOS name's size plus 5, with
    // the DOS name compared from offset 4.
    for (const volume_entry& v : current_backend()->volumes()) {
        // volume_name is "\\?\" + dos_name + "\".
        if (v.volume_name.size() == dos_name.size() + 5 &&
            v.volume_name.compare(4, dos_name.size(), dos_name) == 0) {
            device_name = v.device_name;
            return true;
        }
    }
    return false;
}

bool path_names(const std::string& volume_name, std::vector<std::string>& paths)
{
    for (const volume_entry& v : current_backend()->volumes()) {
        if (v.volume_name == volume_name) {
            paths = v.mount_paths;
            return true;
        }
    }
    return false;
}

std::string place_name(const std::string& volume_name)
{
    for (const volume_entry& v : current_backend()->volumes())
        if (v.volume_name == volume_name)
            return v.place_name;
    return {};
}

unsigned drive_type(const std::string& mount_path)
{
    volume_entry v;
    // An unknown mount path gives drive_no_root_dir.
    return find_by_mount_path(*current_backend(), mount_path, v) ? v.drive_type
                                                                  : unsigned(drive_no_root_dir);
}

bool volume_information(const std::string& mount_path, std::string& label,
                        std::string& file_system)
{
    // A single backend pointer serves both the lookup and the probe, so both use the same backend.
    const auto backend = current_backend();
    volume_entry v;
    detail::fs_info info;
    if (!find_by_mount_path(*backend, mount_path, v) || !backend->file_system(v, info))
        return false;
    label = info.label;
    file_system = info.file_system;
    return true;
}

bool disk_free_space(const std::string& mount_path, uint64_t& total_bytes, uint64_t& free_bytes)
{
    const auto backend = current_backend();
    volume_entry v;
    // The mount path is passed on for backends that use it; table_backend ignores it.
    return find_by_mount_path(*backend, mount_path, v) &&
           backend->free_space(v, mount_path, total_bytes, free_bytes);
}

// Gives the first volume listed with that disk and partition number, or an empty name.
std::string volume_for_partition(uint32_t disk, uint32_t partition)
{
    for (const volume_entry& v : current_backend()->volumes())
        if (v.disk_number == disk && v.partition_number == partition)
            return v.volume_name;
    return {};
}

} // namespace platform::volumes
