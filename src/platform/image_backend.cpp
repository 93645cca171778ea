#include "platform/image_backend.h"

#include "platform/file_bytes.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// "path" or "path@4096": the image and its logical sector size.
disk_entry parse_entry(const std::string& text)
{
    disk_entry disk;
    disk.backing = text;
    const size_t at = text.rfind('@');
    if (at != std::string::npos) {
        const std::string size = text.substr(at + 1);
        char* end = nullptr;
        const unsigned long value = std::strtoul(size.c_str(), &end, 10);
        if (!size.empty() && *end == '\0' && value >= 512 && value <= 65536 &&
            (value & (value - 1)) == 0) {
            disk.backing = text.substr(0, at);
            disk.sector_size = uint32_t(value);
        }
    }
    if (!disk.backing.empty()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(disk.backing, ec);
        if (!ec)
            disk.backing = absolute.lexically_normal().string();
    }
    disk.description = std::filesystem::path(disk.backing).filename().string();
    return disk;
}

} // namespace

image_backend::image_backend(const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries)
        disks_.push_back(parse_entry(entry));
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
    return disks_;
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

opened_bytes image_backend::open(const disk_entry& disk, unsigned desired_access, unsigned flags) const
{
    return file_bytes::open_disk(disk.backing, desired_access, flags, disk.sector_size);
}

} // namespace platform
