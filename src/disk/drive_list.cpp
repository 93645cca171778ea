/*
 * Builds the process-wide list of physical disks, and beside it the list of disks that were left
 * out and why. enumerate_drives clears both lists and puts an empty header entry first. For each
 * of up to ten backend disks it opens \\.\PhysicalDriveN only to query it, reads its geometry and
 * closes it again. It then appends an entry whose size is the product of the geometry. A disk that
 * fails to open or to give its geometry goes to the left-out list instead. Both lists are
 * function-local statics, shared by every caller and rebuilt only by enumerate_drives.
 */
#include "disk/drive_list.h"

#include "disk/format_size.h"
#include "platform/debug_log.h"
#include "platform/device_table.h"

#include <algorithm>

namespace {

// Only the first ten backend disks are tried; any beyond them are neither listed nor left out.
constexpr size_t most_disks = 10;

QList<left_out_drive>& left_out_list()
{
    static QList<left_out_drive> list;
    return list;
}

// The open error names the disk itself where it can: "<path>: why", or
// "<path> is now ..." for a disk replaced since it was listed.
left_out_drive not_opened(const QString& path, const QString& said)
{
    // For path "\\.\PhysicalDrive2", the message "\\.\PhysicalDrive2: access denied" gives
    // cannot_open with detail "access denied", and "\\.\PhysicalDrive2 is now /dev/sdc" gives
    // changed with detail "is now /dev/sdc".
    if (said.startsWith(path + QStringLiteral(": ")))
        return {left_out_drive::cannot_open, path, said.mid(path.size() + 2)};
    if (said.startsWith(path + u' '))
        return {left_out_drive::changed, path, said.mid(path.size() + 1)};
    // A message that does not begin with the path is kept whole as the detail.
    return {left_out_drive::cannot_open, path, said};
}

} // namespace

const QList<left_out_drive>& drives_left_out()
{
    return left_out_list();
}

QString left_out_text(const left_out_drive& drive)
{
    switch (drive.kind) {
    case left_out_drive::changed:
        // The changed detail begins with its own verb, so joining it with a space rebuilds the
        // sentence the open error gave.
        return drive.path + u' ' + drive.detail;
    case left_out_drive::no_geometry:
        return drive.path + QStringLiteral(": its geometry cannot be read");
    case left_out_drive::cannot_open:
        // cannot_open falls through to the shared "<path>: detail" form below.
        break;
    }
    return drive.path + QStringLiteral(": ") + drive.detail;
}

QList<drive_item_s>& drive_list()
{
    static QList<drive_item_s> list;
    return list;
}

QString described_path(const drive_item_s& drive)
{
    return drive.description.isEmpty() ? drive.path : drive.path + " (" + drive.description + ")";
}

int disk_number(const drive_item_s& drive)
{
    return drive.path.section(QStringLiteral("PhysicalDrive"), 1).toInt();
}

int enumerate_drives()
{
    // The static is set up on the first call only, so the type is registered with Qt once, before
    // any entry is built.
    static const int registered = qRegisterMetaType<drive_item_s>("drive_item_s");
    (void)registered;

    QList<drive_item_s>& list = drive_list();
    list.clear();
    // The header entry comes first, so disk rows start at 1.
    list.append(drive_item_s{});
    QList<left_out_drive>& left_out = left_out_list();
    left_out.clear();

    // A disk that cannot be queried is left out; the disks after it keep
    // their numbers and are listed.
    const std::vector<platform::disk_entry> disks = platform::current_backend()->disks();
    // n is both the backend list index and the N of the path, so a disk left out leaves a gap in
    // the rows but not in the numbers.
    for (size_t n = 0; n < std::min(disks.size(), most_disks); ++n) {
        const QString path = QStringLiteral("\\\\.\\PhysicalDrive%1").arg(n);
        platform::device::handle* h = platform::device::open(
            path.toStdString(), platform::device::query_only);
        if (!h) {
            const std::string why = platform::device::last_open_error();
            platform::debug_log("drive list: %s left out: %s\n", qPrintable(path), why.c_str());
            left_out.append(not_opened(path, QString::fromStdString(why)));
            continue;
        }
        auto geometry = std::make_shared<platform::disk_geometry>();
        const bool queried = platform::device::drive_geometry(h, geometry.get());
        // The handle is closed before the result is checked, so it is closed on both paths.
        platform::device::close(h);
        if (!queried) {
            platform::debug_log("drive list: %s left out: its geometry cannot be read\n", qPrintable(path));
            left_out.append({left_out_drive::no_geometry, path});
            continue;
        }
        drive_item_s item;
        item.path = path;
        // The first and last factors are widened to 64 bits so the product cannot wrap: 512 * 63 *
        // 255 * 1000 cylinders gives 8,225,280,000 bytes.
        item.size = uint64_t(geometry->bytes_per_sector) * geometry->sectors_per_track *
                    geometry->tracks_per_cylinder * uint64_t(geometry->cylinders);
        item.geometry = std::move(geometry);
        const QString known = QString::fromStdString(disks[n].description);
        // The backend's description, if any, then ", ", then the formatted size; with no
        // description the entry shows only the size.
        item.description = (known.isEmpty() ? QString() : known + ", ") + format_size(item.size);
        item.container = QString::fromStdString(disks[n].container);
        list.append(item);
    }
    // Failures never change the result; they show only in the left-out list.
    return 0;
}
