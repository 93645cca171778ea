/*
 * Resolves a DISK operand to an entry of the drive list, which is enumerated again on each call. A
 * bare number is first turned into its \\.\PhysicalDriveN path. find_readable_disk then asks the
 * disk layer whether that disk may be read.
 */
#include "cli/disk_argument.h"

#include "disk/disk_access.h"

const drive_item_s* find_disk(const QString& argument, QString& error)
{
    bool is_number = false;
    const int number = argument.toInt(&is_number);
    // For example, "3" becomes \\.\PhysicalDrive3. Any other text must already begin with that
    // prefix.
    const QString path = is_number ? QStringLiteral("\\\\.\\PhysicalDrive%1").arg(number) : argument;
    if (!path.startsWith(QLatin1String("\\\\.\\PhysicalDrive"))) {
        error = QStringLiteral("'%1' is not a disk number or a \\\\.\\PhysicalDriveN path").arg(argument);
        return nullptr;
    }
    enumerate_drives();
    // Entries without geometry are skipped, and paths are compared without regard to case.
    for (const drive_item_s& item : drive_list())
        if (item.geometry && item.path.compare(path, Qt::CaseInsensitive) == 0)
            return &item;
    // A disk left out of the list says why.
    for (const left_out_drive& drive : drives_left_out())
        if (const QString why = left_out_text(drive); why.startsWith(path + u':')) {
            error = why;
            return nullptr;
        }
    error = QStringLiteral("no disk %1").arg(path);
    return nullptr;
}

const drive_item_s* find_readable_disk(const QString& argument, QString& error)
{
    const drive_item_s* drive = find_disk(argument, error);
    if (!drive)
        return nullptr;
    // An empty refusal means the disk may be read.
    error = disk_read_refusal(drive->path);
    return error.isEmpty() ? drive : nullptr;
}
