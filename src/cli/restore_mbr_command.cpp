/*
 * Gives the restore-mbr command: it writes a saved sector 0 back over a disk. The checks come
 * before any write: the disk must be found and writable, the backup must load, and the disk must
 * have 512-byte logical sectors. The saved table is then printed as a preview, and only --yes lets
 * replace_sector_0 copy the saved bytes over sector 0. The old sector is saved first, and its path
 * is printed with the reread outcome.
 */
#include "cli/commands.h"
#include "cli/disk_argument.h"
#include "cli/output.h"
#include "cli/sector_0_output.h"
#include "partition/mbr_backup.h"

#include <algorithm>

int command_restore_mbr(const arguments& args)
{
    if (args.positional.size() != 2)
        return fail(QStringLiteral("restore-mbr takes a DISK and a BACKUP file"), exit_usage);
    QString error;
    const drive_item_s* drive = find_readable_disk(args.positional[0], error);
    if (!drive)
        return fail(error);
    if (const QString refusal = read_only_image_refusal(*drive); !refusal.isEmpty())
        return fail(refusal);
    const QString& file = args.positional[1];
    const std::optional<sector_0_bytes> saved = load_mbr_backup(file, error);
    if (!saved)
        return fail(QStringLiteral("%1 is no saved sector 0: %2; sector 0 of %3 left as it was")
                        .arg(file, error, drive->path));
    // A saved sector 0 holds a table in 512-byte sectors, so on a 4096-byte disk its numbers would
    // point eight times too far.
    if (!has_512_byte_sectors(*drive))
        return fail(QStringLiteral("%1 has %2-byte logical sectors; a saved sector 0 holds a table of "
                                   "512-byte sectors; sector 0 left as it was")
                        .arg(drive->path)
                        .arg(drive->geometry->bytes_per_sector));

    // The entries come from the saved bytes, not the disk, so this lists what would be written.
    const QList<mbr_entry> entries = mbr_entries(saved->data());
    print_line(entries.isEmpty() ? QStringLiteral("%1 holds no partition table").arg(file)
                                 : QStringLiteral("%1 holds the partition table:").arg(file));
    for (const mbr_entry& entry : entries)
        print_line(QStringLiteral("  partition %1: %2").arg(entry.number).arg(entry_text(entry)));
    // Without --yes it fails with exit_usage after the preview, and nothing is written.
    if (!args.has("--yes"))
        return fail(QStringLiteral("restore-mbr would write it over sector 0 of %1, after saving the sector "
                                   "it replaces; nothing written; add --yes to write it")
                        .arg(drive->path),
                    exit_usage);

    // replace_sector_0 hands the callback the sector buffer to fill; here it copies the saved
    // bytes into it whole.
    const sector_0_write result = replace_sector_0(
        *drive, [&](uint8_t* sector) { std::copy(saved->begin(), saved->end(), sector); });
    if (!result.written)
        return fail(write_failure(*drive, result.backup_path));
    print_line(QStringLiteral("sector 0 of %1 is restored from %2").arg(drive->path, file));
    print_line(QStringLiteral("the old sector 0 is saved in %1").arg(result.backup_path));
    print_line(reread_text(result.reread));
    return exit_ok;
}
