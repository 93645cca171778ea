#include "platform/image_backend.h"

#include "platform/file_bytes.h"
#include "platform/rescued_bytes.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool parse_sector_size(const std::string& text, uint32_t& sector_size)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 512 || value > 65536 || (value & (value - 1)) != 0)
        return false;
    sector_size = uint32_t(value);
    return true;
}

std::string absolute_path(const std::string& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

} // namespace

// "path", then any of "@4096" (the logical sector size) and "@map=disk.map"
// (the ddrescue map, else "path.map" when there is one) after it.
image_backend::image image_backend::parse_entry(const std::string& text)
{
    image result;
    disk_entry& disk = result.disk;
    disk.backing = text;
    for (size_t at = disk.backing.rfind('@'); at != std::string::npos; at = disk.backing.rfind('@')) {
        const std::string suffix = disk.backing.substr(at + 1);
        if (suffix.rfind("map=", 0) == 0 && result.map.empty() && suffix.size() > 4)
            result.map = absolute_path(suffix.substr(4));
        else if (!parse_sector_size(suffix, disk.sector_size))
            break;
        disk.backing.resize(at);
    }
    if (!disk.backing.empty())
        disk.backing = absolute_path(disk.backing);
    disk.description = std::filesystem::path(disk.backing).filename().string();
    return result;
}

image_backend::image_backend(const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries)
        images_.push_back(parse_entry(entry));
}

std::unique_ptr<image_backend> image_backend::from_list(const std::string& list)
{
    std::vector<std::string> entries;
    for (size_t from = 0; !list.empty();) {
        const size_t colon = list.find(':', from);
        entries.push_back(list.substr(from, colon - from));
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    return std::make_unique<image_backend>(entries);
}

std::vector<disk_entry> image_backend::disks() const
{
    std::vector<disk_entry> disks;
    for (const image& i : images_)
        disks.push_back(i.disk);
    return disks;
}

bool image_backend::disk_size(const disk_entry& disk, uint64_t& size) const
{
    struct stat st;
    if (disk.backing.empty() || ::stat(disk.backing.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = uint64_t(st.st_size);
    return true;
}

bool image_backend::check_verify(const disk_entry& disk) const
{
    uint64_t size = 0;
    return disk_size(disk, size);
}

bool image_backend::is_writable(const disk_entry& disk) const
{
    return ::access(disk.backing.c_str(), W_OK) == 0;
}

// The map is read at each open, so a rescue still running shows what it has
// rescued since.
opened_bytes image_backend::open(const disk_entry& disk, unsigned desired_access, unsigned flags) const
{
    opened_bytes opened = file_bytes::open_disk(disk.backing, desired_access, flags, disk.sector_size);
    const std::string map = map_of(disk);
    if (!opened.bytes || map.empty())
        return opened;
    ddrescue_map_reading reading = read_ddrescue_map(map);
    if (!reading.error.empty())
        return {nullptr, EINVAL, reading.error};
    opened.bytes = std::make_unique<rescued_bytes>(std::move(opened.bytes), std::move(reading.map));
    return opened;
}

std::string image_backend::map_of(const disk_entry& disk) const
{
    for (const image& i : images_) {
        if (i.disk.backing != disk.backing)
            continue;
        if (!i.map.empty())
            return i.map;
        std::error_code ec;
        return std::filesystem::is_regular_file(disk.backing + ".map", ec) ? disk.backing + ".map"
                                                                            : std::string();
    }
    return {};
}

} // namespace platform
