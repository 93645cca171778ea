/*
 * Saves and loads 512-byte copies of sector 0 in a per-user backup folder. save_mbr_backup builds
 * a file stem from a cleaned device name and a UTC timestamp with milliseconds. It then tries up
 * to 100 suffixed names until one does not exist. write_new_file creates that file exclusively,
 * writes, flushes and fsyncs it, and removes a partial file. load_mbr_backup checks that the path
 * exists, is a regular file and has the exact size before reading, and puts the first failed check
 * into why.
 */
#include "partition/mbr_backup.h"

#include "partition/boot_sector_checks.h"
#include "platform/device.h"
#include "platform/locations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// "\\.\PhysicalDrive1" -> "sdb" (its node /dev/sdb), or the image's file
// name; "PhysicalDrive1" when nothing stands behind it.
QString disk_name(const QString& disk_path)
{
    const QString backing =
        QString::fromStdString(platform::device::backing_path(disk_path.toStdString()));
    // Without a backing node, the last backslash-separated part of the disk path is used.
    QString name = backing.isEmpty() ? disk_path.section(QLatin1Char('\\'), -1)
                                     : backing.section(QLatin1Char('/'), -1);
    // Any character outside letters, digits, underscore, dot and hyphen becomes an underscore, so
    // the name can be part of a file name.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("disk") : name;
}

bool write_new_file(const QString& path, const uint8_t* sector)
{
    QFile file(path);
    // NewOnly makes the open fail if the file appeared after the exists check, so an existing copy
    // is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(reinterpret_cast<const char*>(sector), sector_bytes) ==
                             sector_bytes &&
                         file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written)
        file.remove();
    return written;
}

} // namespace

QString mbr_backup_folder()
{
    return QString::fromStdString(platform::mbr_backup_folder());
}

QString save_mbr_backup(const QString& disk_path, const uint8_t* sector)
{
    const QString folder = mbr_backup_folder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString stem = folder + QLatin1Char('/') + disk_name(disk_path) + QLatin1Char('-') +
                         QDateTime::currentDateTimeUtc().toString(
                             QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    // Two repairs within the same millisecond still keep both copies.
    for (int n = 0; n < 100; ++n) {
        const QString path = stem + (n ? QStringLiteral("-%1").arg(n) : QString()) +
                             QStringLiteral(".mbr");
        if (QFile::exists(path))
            continue;
        // A failed write ends the search instead of trying the next name.
        return write_new_file(path, sector) ? path : QString();
    }
    // When all 100 names are taken, no copy is saved and the path is empty.
    return {};
}

std::optional<sector_0_bytes> load_mbr_backup(const QString& path, QString& why)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("it does not exist");
        return std::nullopt;
    }
    if (!info.isFile()) {
        why = QStringLiteral("it is not a regular file");
        return std::nullopt;
    }
    // A file of, say, 1024 bytes is refused here before any read.
    if (info.size() != sector_bytes) {
        why = QStringLiteral("it holds %1 bytes, not the 512 of a sector").arg(info.size());
        return std::nullopt;
    }
    QFile file(path);
    sector_0_bytes sector;
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char*>(sector.data()), sector_bytes) != sector_bytes) {
        why = QStringLiteral("it cannot be read: %1").arg(file.errorString());
        return std::nullopt;
    }
    return sector;
}
