/*
 * Formats MBR entries as text and JSON and words the refusal of a read-only image and the failure
 * of a sector 0 write. It also turns the system's reread of a new partition table into a JSON word
 * and a sentence. reread_word and reread_text both take their strings from one private table,
 * words_of, so the word and the sentence for an outcome always match. write_failure reads
 * open_failure, so it must run on the thread whose open failed, before any other open there.
 */
#include "cli/sector_0_output.h"

#include "cli/disk_argument.h"
#include "disk/disk_access.h"
#include "disk/format_size.h"
#include "partition/mbr_backup.h"
#include "partition/sector_0.h"

QString entry_text(const mbr_entry& entry)
{
    // The type is printed as two hex digits padded with zero, so type 7 gives "0x07". The size is
    // sectors times 512, widened to 64 bits before the multiply, so 131072 sectors give 67108864
    // bytes.
    const QString text = QStringLiteral("type 0x%1%2 at sector %3, %4 sectors (%5)")
                             .arg(entry.type, 2, 16, QLatin1Char('0'))
                             .arg(entry.protective() ? QStringLiteral(" (GPT)") : QString())
                             .arg(entry.start)
                             .arg(entry.sectors)
                             .arg(format_size(uint64_t(entry.sectors) * 512));
    // Only a protective entry gets the suffix; every other entry ends with its size.
    return entry.protective() ? text + QStringLiteral(": the disk holds a GPT") : text;
}

QJsonObject entry_json(const mbr_entry& entry)
{
    // Start and sectors go in as qint64 so that QJsonValue keeps them as integers.
    return QJsonObject{{"partition", entry.number},
                       {"type", entry.type},
                       {"gpt", entry.protective()},
                       {"start_sector", qint64(entry.start)},
                       {"sectors", qint64(entry.sectors)}};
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
    // A non-empty backup path means the old sector was saved and only the write itself failed, so
    // this case is checked before any open error.
    if (!backup_path.isEmpty())
        return QStringLiteral("could not write sector 0 of %1; its old content is saved in %2")
            .arg(drive.path, backup_path);
    // With no backup, the platform's recorded open error is used if there is one; it already
    // starts with ": ", so it follows the path directly.
    const QString why = open_failure();
    if (!why.isEmpty())
        return QStringLiteral("could not open %1 for writing%2; sector 0 left as it was").arg(drive.path, why);
    // With no open error either, the read of the sector or its save into the backup folder failed.
    return QStringLiteral("could not read sector 0 of %1 or save it to %2; sector 0 left as it was")
        .arg(drive.path, mbr_backup_folder());
}

namespace {

struct reread_words {
    const char* word; // for JSON
    const char* text; // for people; %1 is why, where the system said
};

// A value outside the listed cases also leaves the switch and gets the "failed" words after it.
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
        // For a partial reread the system's reason opens the sentence.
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
    // Only sentences that hold %1 get the reason filled in, because QString::arg on a string
    // without a placeholder only warns and returns it unchanged.
    return text.contains(QLatin1String("%1")) ? text.arg(QString::fromStdString(result.why)) : text;
}
