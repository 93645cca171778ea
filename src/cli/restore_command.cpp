/*
 * Gives the restore command: it writes a saved table backup back over a disk. The disk and the
 * backup are checked first: the disk must be writable, the file must load, the disk's current
 * tables must be readable and the backup must fit the disk's shape. Then the tables in the backup
 * are printed. Only with --yes are the backup's sector runs written; the old sectors are saved,
 * and where they went and what the system reread are reported.
 */
#include "cli/commands.h"
#include "cli/disk_argument.h"
#include "cli/output.h"
#include "cli/table_output.h"
#include "disk/disk_access.h"
#include "disk/format_size.h"
#include "partition/table_backup.h"

namespace {

// Why the backup is not the drive's own; empty when it may be written back.
QString other_disk(const table_backup& backup, const disk_shape& disk)
{
    // Sector size is checked first; a size mismatch there makes the byte totals below meaningless.
    if (backup.sector_size != disk.sector_size)
        return QStringLiteral("it holds %1-byte sectors, the disk has %2-byte ones")
            .arg(backup.sector_size)
            .arg(disk.sector_size);
    const uint64_t disk_bytes = disk.sectors * disk.sector_size;
    // Total size is compared only when the backup names its disk: a 1000204886016-byte backup does
    // not fit a disk of 1953525167 sectors of 512 bytes, 512 bytes short.
    if (backup.names_disk() && backup.disk_bytes != disk_bytes)
        return QStringLiteral("it was saved from %1, a disk of %2 bytes (%3); this one holds %4 bytes (%5)")
            .arg(backup.disk)
            .arg(backup.disk_bytes)
            .arg(format_size(backup.disk_bytes))
            .arg(disk_bytes)
            .arg(format_size(disk_bytes));
    return {};
}

void print_tables_of(const QString& file, const table_backup& backup)
{
    // The backup is read through backup_disk as if it were a disk, so the same table reader serves
    // both.
    backup_disk saved(backup);
    const std::optional<current_table> tables = read_current_table(saved);
    // A table that cannot be read and a table with no entries both print as "holds no partition
    // table".
    const QList<table_entry> entries = tables ? tables->entries() : QList<table_entry>{};
    print_line(entries.isEmpty() ? QStringLiteral("%1 holds no partition table").arg(file)
                                 : QStringLiteral("%1 holds the partition table:").arg(file));
    for (const table_entry& entry : entries)
        print_line(QStringLiteral("  partition %1: %2").arg(entry.number).arg(entry_text(entry)));
}

} // namespace

int command_restore(const arguments& args)
{
    if (args.positional.size() != 2)
        return fail(QStringLiteral("%1 takes a DISK and a BACKUP file").arg(args.command), exit_usage);
    QString error;
    const drive_item_s* drive = find_readable_disk(args.positional[0], error);
    if (!drive)
        return fail(error);
    // A read-only image is refused before the backup file is even loaded.
    if (const QString refusal = read_only_image_refusal(*drive); !refusal.isEmpty())
        return fail(refusal);
    const QString& file = args.positional[1];
    const std::optional<table_backup> saved = load_table_backup(file, error);
    if (!saved)
        return fail(QStringLiteral("%1 is no saved partition table: %2; sector 0 of %3 left as it was")
                        .arg(file, error, drive->path));
    // The disk's current tables are read here only for its shape, which the backup must match.
    const std::optional<disk_tables> disk = read_disk_tables(*drive);
    if (!disk)
        return fail(QStringLiteral("cannot read sector 0 of %1%2").arg(drive->path, open_failure()));
    if (const QString why = other_disk(*saved, disk->shape); !why.isEmpty())
        return fail(QStringLiteral("%1 is not a backup of %2: %3; sector 0 left as it was")
                        .arg(file, drive->path, why));

    // The tables are printed before the --yes check, so a run without --yes shows what would be
    // written.
    print_tables_of(file, *saved);
    // Without --yes it fails with exit_usage after the preview, and nothing is written.
    if (!args.has("--yes"))
        return fail(QStringLiteral("%1 would write it back over %2, after saving the sectors it replaces; "
                                   "nothing written; add --yes to write it")
                        .arg(args.command, drive->path),
                    exit_usage);

    // Every run of the backup goes through one replace_sectors call, which reports whether it
    // wrote and where the replaced sectors were saved.
    const sectors_write result = replace_sectors(*drive, saved->runs);
    if (!result.written)
        return fail(write_failure(*drive, result.backup_path));
    print_line(QStringLiteral("%1 of %2 %3 restored from %4")
                   .arg(sectors_text(result), drive->path, is_or_are(result), file));
    print_line(backup_text(result));
    print_line(reread_text(result.reread));
    return exit_ok;
}
