#include "cli/image_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

// `file`, or for one that does not exist yet the nearest folder above it.
QByteArray existing_place(const QString& file)
{
    QString place = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    while (!QFileInfo::exists(place) && place != u"/")
        place = QFileInfo(place).path();
    return QFile::encodeName(place);
}

// The whole disk a block device belongs to, as sysfs names it: the device
// itself, or the disk it is a partition of.
std::string whole_disk(dev_t device)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path node = fs::canonical(
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)), ec);
    if (ec)
        return std::to_string(major(device)) + ":" + std::to_string(minor(device));
    return (fs::exists(node / "partition", ec) ? node.parent_path() : node).string();
}

} // namespace

QString on_imaged_disk(const QString& file, const std::string& backing)
{
    struct stat disk {}, place {};
    if (backing.empty() || stat(backing.c_str(), &disk) != 0 || stat(existing_place(file).constData(), &place) != 0)
        return {};
    if (S_ISBLK(disk.st_mode) && whole_disk(place.st_dev) == whole_disk(disk.st_rdev))
        return QStringLiteral("%1 lies on %2, the disk being imaged").arg(file, QString::fromStdString(backing));
    if (S_ISREG(disk.st_mode) && place.st_dev == disk.st_dev && place.st_ino == disk.st_ino)
        return QStringLiteral("%1 is %2, the disk being imaged").arg(file, QString::fromStdString(backing));
    return {};
}

std::optional<uint64_t> free_bytes_at(const QString& file)
{
    struct statvfs fs {};
    if (statvfs(existing_place(file).constData(), &fs) != 0)
        return std::nullopt;
    return uint64_t(fs.f_bavail) * fs.f_frsize;
}
