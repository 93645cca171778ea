/*
 * Describes partition tables that may be MBR or GPT as text and JSON. It names the sectors a write
 * covers and where their old content was saved, and words a refused read-only image and a failed
 * write. It also turns the system's reread of the new table into a JSON word and a sentence. The
 * reread wording comes from one private table, words_of, read by both reread_word and reread_text.
 * write_failure reads open_failure, so it must follow the failed open on the same thread.
 */
#include "cli/table_output.h"

#include "cli/disk_argument.h"
#include "disk/disk_access.h"
#include "disk/format_size.h"
#include "partition/sector_writes.h"
#include "partition/table_backup.h"

QString entry_text(const table_entry& entry)
{
    // A GPT entry is named by its type GUID; an MBR entry is named by its hex type, marked when it
    // is the protective one.
    const QString type = entry.in_gpt() ? QStringLiteral("GPT type %1").arg(entry.type_guid)
                                        : QStringLiteral("type 0x%1%2")
                                              .arg(entry.type, 2, 16, QLatin1Char('0'))
                                              .arg(entry.protective() ? QStringLiteral(" (GPT)") : QString());
    // The size uses the entry's own sector size rather than a fixed 512.
    const QString text = QStringLiteral("%1 at sector %2, %3 sectors (%4)")
                             .arg(type)
                             .arg(entry.start)
                             .arg(entry.sectors)
                             .arg(format_size(entry.sectors * entry.sector_size));
    return entry.protective() ? text + QStringLiteral(": the disk holds a GPT") : text;
}

QJsonObject entry_json(const table_entry& entry)
{
    QJsonObject json{{"partition", entry.number},
                     {"type", entry.type},
                     {"gpt", entry.protective() || entry.in_gpt()},
                     {"start_sector", qint64(entry.start)},
                     {"sectors", qint64(entry.sectors)}};
    // Only GPT entries carry type_guid.
    if (entry.in_gpt())
        json.insert("type_guid", entry.type_guid);
    return json;
}

// Each run covers bytes / sector_size sectors. One sector is shown as its number, more as an
// inclusive first-last range, so 34 sectors from 0 give "0-33".
QString sectors_text(const sectors_write& write)
{
    QStringList places;
    uint64_t count = 0;
    for (const platform::sector_run& run : write.runs) {
        const uint64_t sectors = run.bytes.size() / write.sector_size;
        count += sectors;
        places << (sectors == 1 ? QString::number(run.first_sector)
                                : QStringLiteral("%1-%2").arg(run.first_sector).arg(run.first_sector + sectors - 1));
    }
    // The last place is split off so the list reads "a, b and c"; a single place stands alone.
    const QString last = places.isEmpty() ? QString() : places.takeLast();
    const QString list = places.isEmpty() ? last : places.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    // The singular is used only when the runs add up to exactly one sector; no runs at all give
    // "sectors " with nothing after it.
    return (count == 1 ? QStringLiteral("sector ") : QStringLiteral("sectors ")) + list;
}

QString is_or_are(const sectors_write& write)
{
    // Singular only for a single run whose bytes are exactly one sector.
    const bool one = write.runs.size() == 1 && write.runs[0].bytes.size() == write.sector_size;
    return one ? QStringLiteral("is") : QStringLiteral("are");
}

QString backup_text(const sectors_write& write)
{
    return QStringLiteral("the old %1 %2 saved in %3").arg(sectors_text(write), is_or_are(write), write.backup_path);
}

QString read_only_image_refusal(const drive_item_s& drive)
{
    if (!is_read_only_image(drive))
        return {};
    return QStringLiteral("%1 is a read-only container image (%2): it is only ever read; sector 0 left "
                          "as it was")
        .arg(drive.path, drive.container);
}

QString write_failure(const drive_item_s& drive, const QString& backup_path)
{
    // A backup path means the old sectors were saved first and the write of the table itself
    // failed.
    if (!backup_path.isEmpty())
        return QStringLiteral("could not write the partition table of %1; what it replaces is saved in %2")
            .arg(drive.path, backup_path);
    // The open error, if recorded, already starts with ": ".
    const QString why = open_failure();
    if (!why.isEmpty())
        return QStringLiteral("could not open %1 for writing%2; sector 0 left as it was").arg(drive.path, why);
    // With no backup and no open error, reading or saving the sectors failed before anything was
    // written.
    return QStringLiteral("could not read the sectors of the partition table of %1 or save them to %2; "
                          "nothing written")
        .arg(drive.path, table_backup_folder());
}

namespace {

struct reread_words {
    const char* word; // for JSON
    const char* text; // for people; %1 is why, where the system said
};

// A value outside the listed cases falls through to the "failed" words after the switch.
reread_words words_of(platform::reread_outcome outcome)
{
    using enum platform::reread_outcome;
    switch (outcome) {
    case not_a_block_device:
        return {"not_a_block_device", "not a block device: no partitions of the system to update"};
    case reread:
        return {"reread", "the system has read the new partition table: its partitions are visible"};
    case per_partition:
        return {"per_partition", "the disk is in use, so the system's partitions were replaced one by "
                                 "one: the new partitions are visible"};
    case partly:
        return {"partly", "%1: not all new partitions are visible until the disk is reconnected"};
    case failed:
        break;
    }
    return {"failed", "the system could not read the new partition table (%1): the new partitions "
                      "are visible once the disk is reconnected"};
}

} // namespace

QString reread_word(const platform::table_reread& result)
{
    return QString::fromLatin1(words_of(result.outcome).word);
}

QString reread_text(const platform::table_reread& result)
{
    const QString text = QString::fromLatin1(words_of(result.outcome).text);
    // Only sentences with %1 get the system's reason, since arg on a string without a placeholder
    // only warns.
    return text.contains(QLatin1String("%1")) ? text.arg(QString::fromStdString(result.why)) : text;
}
