/*
 * Judges where an image or map file may be written before a disk is copied. It checks whether the
 * file is the image being copied, or lies on the block device being copied: directly, on one of
 * its partitions, or through devices built on them. It also checks whether the file system there
 * has room. A path that does not exist yet is judged by the nearest existing folder above it.
 * Block devices are compared through their sysfs folders, found from their device numbers under
 * /sys/dev/block.
 */
#include "disk/imaging_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

// `file`, or for one that does not exist yet the nearest folder above it.
QByteArray existing_place(const QString& file)
{
    QString place = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // The loop stops at "/", so a path with no existing part ends at the root instead of looping.
    while (!QFileInfo::exists(place) && place != u"/")
        place = QFileInfo(place).path();
    return QFile::encodeName(place);
}

// The sysfs folder of a block device number; empty when there is none.
std::filesystem::path sysfs_node(dev_t device)
{
    std::error_code ec;
    // canonical follows the major:minor link to the device's own folder; with an error code it
    // returns an empty path on failure.
    return std::filesystem::canonical(
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)), ec);
}

// Bytes already in the image file, which a copy going on needs no room for.
uint64_t bytes_held(const QString& file)
{
    struct stat st {};
    // st_blocks counts 512-byte units actually allocated, so a sparse image counts only the bytes
    // it holds; a failed stat counts 0.
    return stat(QFile::encodeName(file).constData(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}

} // namespace

bool block_device_on(const std::filesystem::path& node, const std::filesystem::path& disk)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (node.empty())
        return false;
    // A partition's sysfs folder holds a "partition" file and sits inside its disk's folder.
    if (node == disk || (fs::exists(node / "partition", ec) && node.parent_path() == disk))
        return true;
    // The slaves folder lists the devices a mapped or RAID device is built on, and each one is
    // followed down; with no such folder the iteration is empty.
    for (const fs::directory_entry& slave : fs::directory_iterator(node / "slaves", ec))
        if (block_device_on(fs::canonical(slave.path(), ec), disk))
            return true;
    return false;
}

std::optional<imaging_refusal> on_imaged_disk(const QString& file, const std::string& backing)
{
    struct stat disk {}, place {};
    // With no backing path, or either stat failing, no refusal is given.
    if (backing.empty() || stat(backing.c_str(), &disk) != 0 || stat(existing_place(file).constData(), &place) != 0)
        return std::nullopt;
    // If the file system's device number equals the disk's own, the file lies on the disk itself;
    // otherwise sysfs is walked for partitions and stacked devices.
    if (S_ISBLK(disk.st_mode) &&
        (place.st_dev == disk.st_rdev || block_device_on(sysfs_node(place.st_dev), sysfs_node(disk.st_rdev))))
        return imaging_refusal{imaging_refusal::lies_on_the_disk, file, QString::fromStdString(backing)};
    // The same device and inode means the file is the very image being copied.
    if (S_ISREG(disk.st_mode) && place.st_dev == disk.st_dev && place.st_ino == disk.st_ino)
        return imaging_refusal{imaging_refusal::is_the_disk, file, QString::fromStdString(backing)};
    return std::nullopt;
}

std::optional<uint64_t> free_bytes_at(const QString& file)
{
    struct statvfs fs {};
    if (statvfs(existing_place(file).constData(), &fs) != 0)
        return std::nullopt;
    // f_bavail counts the blocks an unprivileged user may take, in units of f_frsize.
    return uint64_t(fs.f_bavail) * fs.f_frsize;
}

std::optional<room_shortage> short_of_room(const QString& output, uint64_t size, bool fresh)
{
    // The min keeps the subtraction from wrapping: a 1000 GB disk with 300 GB already held needs
    // 700 GB, and held bytes beyond the size need 0.
    const uint64_t needed = fresh ? size : size - std::min(size, bytes_held(output));
    const std::optional<uint64_t> room = free_bytes_at(output);
    // Free space that cannot be told is reported as no shortage.
    if (!room || *room >= needed)
        return std::nullopt;
    return room_shortage{*room, needed};
}
