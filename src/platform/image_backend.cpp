/*
 * Lists disk images named by entry strings and opens their bytes, choosing a reader by the image
 * kind found in the file. parse_entry turns each entry into an image record once, at construction,
 * and later calls find that record again by the disk's backing path through image_of. open picks
 * the reader through open_image_bytes and, when a ddrescue map applies, wraps the result in
 * rescued_bytes. disk_size uses the same readers to learn a container's media size.
 */
#include "platform/image_backend.h"

#include "platform/ewf_bytes.h"
#include "platform/file_bytes.h"
#include "platform/qcow_bytes.h"
#include "platform/rescued_bytes.h"
#include "platform/split_bytes.h"
#include "platform/vhdi_bytes.h"
#include "platform/vmdk_bytes.h"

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
    // Accepts only a decimal power of two from 512 to 65536. (value & (value - 1)) is zero just
    // for powers of two, so 4096 passes and 4000 fails.
    if (text.empty() || *end != '\0' || value < 512 || value > 65536 || (value & (value - 1)) != 0)
        return false;
    sector_size = uint32_t(value);
    return true;
}

std::string absolute_path(const std::string& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    // On failure the path is kept as given rather than dropped.
    return ec ? path : absolute.lexically_normal().string();
}

// The bytes of an image as its kind lays them out.
opened_bytes open_image_bytes(const std::string& path, image_kind kind, unsigned desired_access,
                              unsigned flags, uint32_t sector_size)
{
    switch (kind) {
    case image_kind::raw:
        break;
    case image_kind::split_raw:
        return split_bytes::open(path, desired_access, flags, sector_size);
    case image_kind::ewf:
        return open_ewf_bytes(path, sector_size);
    case image_kind::vhd:
    case image_kind::vhdx:
        return open_vhdi_bytes(path, sector_size);
    case image_kind::qcow:
        return open_qcow_bytes(path, sector_size);
    case image_kind::vmdk:
        return open_vmdk_bytes(path, sector_size);
    }
    // Raw images fall through to be read as one plain file.
    return file_bytes::open_disk(path, desired_access, flags, sector_size);
}

bool is_container(image_kind kind)
{
    return kind != image_kind::raw && kind != image_kind::split_raw;
}

} // namespace

// "path", then any of "@4096" (the logical sector size) and "@map=disk.map"
// (the ddrescue map, else "path.map" when there is one) after it.
image_backend::image image_backend::parse_entry(const std::string& text)
{
    image result;
    disk_entry& disk = result.disk;
    disk.backing = text;
    // Peels '@' suffixes from the right: 'disk.img@4096@map=d.map' first gives the map, then 4096,
    // leaving 'disk.img'. Only the rightmost map= counts, and with two sector sizes the leftmost
    // is kept. The first suffix that is neither stops the loop, and its '@' stays part of the
    // path.
    for (size_t at = disk.backing.rfind('@'); at != std::string::npos; at = disk.backing.rfind('@')) {
        const std::string suffix = disk.backing.substr(at + 1);
        if (suffix.rfind("map=", 0) == 0 && result.map.empty() && suffix.size() > 4)
            result.map = absolute_path(suffix.substr(4));
        else if (!parse_sector_size(suffix, disk.sector_size))
            break;
        disk.backing.resize(at);
    }
    // An empty entry keeps an empty backing and the raw kind, and stands for an absent disk.
    if (!disk.backing.empty()) {
        disk.backing = absolute_path(disk.backing);
        result.kind = image_kind_of(disk.backing);
    }
    disk.description = std::filesystem::path(disk.backing).filename().string();
    if (result.kind != image_kind::raw)
        disk.description += ", " + image_kind_name(result.kind);
    if (is_container(result.kind))
        disk.container = image_kind_name(result.kind);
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
    // Splits at each ':'. 'a::b' gives an empty middle entry, and a trailing ':' gives an empty
    // last one.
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

// A container's disk is the media it holds, as big as the container says;
// one that cannot be opened whole (an extent file missing) has no size, and
// its open says why, rather than show it at its file's size.
bool image_backend::disk_size(const disk_entry& disk, uint64_t& size) const
{
    struct stat st;
    const image* i = image_of(disk);
    // Only an existing regular file has a size; an empty backing or a missing file gives none.
    if (!i || disk.backing.empty() || ::stat(disk.backing.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = uint64_t(st.st_size);
    if (i->kind == image_kind::raw)
        return true;
    // Any kind but raw, split raw images included, is opened to read the size of the media it
    // presents.
    const opened_bytes opened =
        open_image_bytes(disk.backing, i->kind, device::generic_read, device::normal, disk.sector_size);
    if (!opened.bytes)
        return false;
    size = opened.bytes->size();
    return true;
}

bool image_backend::check_verify(const disk_entry& disk) const
{
    uint64_t size = 0;
    return disk_size(disk, size);
}

bool image_backend::is_writable(const disk_entry& disk) const
{
    // Containers are never writable, whatever the file's own permissions.
    return disk.container.empty() && ::access(disk.backing.c_str(), W_OK) == 0;
}

// The map is read at each open, so a rescue still running shows what it has
// rescued since. It lies over the image's bytes whatever their kind.
opened_bytes image_backend::open(const disk_entry& disk, unsigned desired_access, unsigned flags) const
{
    const image* i = image_of(disk);
    if (!i)
        return {nullptr, ENOENT, disk.backing + ": no such image"};
    // Write access to a container is refused here, before any reader is opened.
    if (!disk.container.empty() && (desired_access & device::generic_write))
        return {nullptr, EROFS, disk.backing + " is a read-only container image (" + disk.container + ")"};
    opened_bytes opened = open_image_bytes(disk.backing, i->kind, desired_access, flags, disk.sector_size);
    const std::string map = map_of(*i);
    if (!opened.bytes || map.empty())
        return opened;
    ddrescue_map_reading reading = read_ddrescue_map(map);
    // A map that cannot be read fails the whole open instead of giving the image without it.
    if (!reading.error.empty())
        return {nullptr, EINVAL, reading.error};
    opened.bytes = std::make_unique<rescued_bytes>(std::move(opened.bytes), std::move(reading.map));
    return opened;
}

const image_backend::image* image_backend::image_of(const disk_entry& disk) const
{
    // Matching is by backing path, so when two entries share a path the first wins.
    for (const image& i : images_)
        if (i.disk.backing == disk.backing)
            return &i;
    return nullptr;
}

std::string image_backend::map_of(const image& i) const
{
    if (!i.map.empty())
        return i.map;
    std::error_code ec;
    const std::string beside = i.disk.backing + ".map";
    return std::filesystem::is_regular_file(beside, ec) ? beside : std::string();
}

} // namespace platform
