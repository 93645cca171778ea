/*
 * Lists the enumerated physical disks, either as an array of JSON objects or as an aligned table.
 * It then warns on standard error about each disk the enumeration left out. Entry 0 of the drive
 * list is never shown, so a list of size one or less counts as having no disks.
 */
#include "cli/commands.h"
#include "cli/output.h"
#include "disk/drive_list.h"
#include "disk/format_size.h"

#include <QJsonArray>
#include <QJsonObject>

int command_disks(const arguments& args)
{
    enumerate_drives();
    const QList<drive_item_s>& drives = drive_list();
    QJsonArray list;
    std::vector<QStringList> rows = {
        {"#", "disk", "size", "bytes/sector", "cylinders", "heads", "sectors/track", "backing"}};
    // Counting starts at 1, which skips entry 0 of the drive list.
    for (qsizetype row = 1; row < drives.size(); ++row) {
        const drive_item_s& d = drives[row];
        const int number = disk_number(d);
        const QString backing = QString::fromStdString(platform::device::backing_path(d.path.toStdString()));
        list.append(QJsonObject{
            {"number", number},
            {"path", d.path},
            {"description", d.description},
            {"size", qint64(d.size)},
            {"bytes_per_sector", qint64(d.geometry->bytes_per_sector)},
            {"cylinders", qint64(d.geometry->cylinders)},
            {"tracks_per_cylinder", qint64(d.geometry->tracks_per_cylinder)},
            {"sectors_per_track", qint64(d.geometry->sectors_per_track)},
            {"backing", backing},
        });
        rows.push_back({QString::number(number), described_path(d), format_size(d.size),
                        QString::number(d.geometry->bytes_per_sector), QString::number(d.geometry->cylinders),
                        QString::number(d.geometry->tracks_per_cylinder),
                        QString::number(d.geometry->sectors_per_track), backing});
    }
    // With --json and no disks, an empty array is printed instead of the "no disks" line.
    if (args.has("--json"))
        print_json(QJsonDocument(list));
    else if (drives.size() <= 1)
        print_line(QStringLiteral("no disks"));
    else
        print_table(rows);
    for (const left_out_drive& drive : drives_left_out())
        fail(QStringLiteral("left out %1").arg(left_out_text(drive)));
    // The command fails only when no disk is listed and at least one disk was left out. A machine
    // with no disks and nothing left out still exits with exit_ok.
    return drives.size() <= 1 && !drives_left_out().isEmpty() ? exit_failure : exit_ok;
}
