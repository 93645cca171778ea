#include "disk/drive_list.h"

#include "disk/format_size.h"
#include "platform/debug_log.h"
#include "platform/device_table.h"

#include <algorithm>

namespace {

constexpr size_t most_disks = 10;

QStringList& left_out_list()
{
    static QStringList list;
    return list;
}

} // namespace

const QStringList& drives_left_out()
{
    return left_out_list();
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
    static const int registered = qRegisterMetaType<drive_item_s>("drive_item_s");
    (void)registered;

    QList<drive_item_s>& list = drive_list();
    list.clear();
    list.append(drive_item_s{});
    QStringList& left_out = left_out_list();
    left_out.clear();

    // A disk that cannot be queried is left out; the disks after it keep
    // their numbers and are listed.
    const std::vector<platform::disk_entry> disks = platform::current_backend()->disks();
    for (size_t n = 0; n < std::min(disks.size(), most_disks); ++n) {
        const QString path = QStringLiteral("\\\\.\\PhysicalDrive%1").arg(n);
        platform::device::handle* h = platform::device::open(
            path.toStdString(), platform::device::query_only);
        if (!h) {
            const std::string why = platform::device::last_open_error();
            platform::debug_log("drive list: %s left out: %s\n", qPrintable(path), why.c_str());
            // The error names the disk itself where it can.
            const QString said = QString::fromStdString(why);
            left_out.append(said.startsWith(path) ? said : path + QStringLiteral(": ") + said);
            continue;
        }
        auto geometry = std::make_shared<platform::disk_geometry>();
        const bool queried = platform::device::drive_geometry(h, geometry.get());
        platform::device::close(h);
        if (!queried) {
            platform::debug_log("drive list: %s left out: its geometry cannot be read\n", qPrintable(path));
            left_out.append(path + QStringLiteral(": its geometry cannot be read"));
            continue;
        }
        drive_item_s item;
        item.path = path;
        item.size = uint64_t(geometry->bytes_per_sector) * geometry->sectors_per_track *
                    geometry->tracks_per_cylinder * uint64_t(geometry->cylinders);
        item.geometry = std::move(geometry);
        const QString known = QString::fromStdString(disks[n].description);
        item.description = (known.isEmpty() ? QString() : known + ", ") + format_size(item.size);
        item.container = QString::fromStdString(disks[n].container);
        list.append(item);
    }
    return 0;
}
