/*
 * Gives the find-partitions and repair commands over one search of the disk. A partition_repair_c
 * worker is handed the drive, started, and polled while a progress line is redrawn, and the found
 * list comes back only when the worker neither refused nor was stopped. Find-partitions prints
 * that list. Repair then refuses or goes on through a chain of checks: confirmation, table word,
 * writable disk, complete read, plan, kept entries, disk size and dropped entries. Only then does
 * it write and report the new table. Both commands end with exit_partly when some sectors could
 * not be read.
 */
#include "cli/commands.h"
#include "cli/disk_argument.h"
#include "disk/disk_access.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/stop_on_signal.h"
#include "cli/table_output.h"
#include "disk/format_size.h"
#include "partition/gpt_types.h"
#include "partition/partition_repair.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace {

// Runs the search to its end, with its progress on a terminal. With
// --resume, the search keeps where it stands in that file and SIGINT or
// SIGTERM stops it there. None, with the reason told, when the search
// could not be run, keep its state, or was stopped.
std::optional<QList<partition_item_s>> search(partition_repair_c& worker, const drive_item_s& drive,
                                              const arguments& args)
{
    // The drive and any state file must be set before start(); a state file set here lets a
    // stopped search be resumed from it.
    worker.set_drive(drive);
    const QString state_file = args.value("--resume");
    if (!state_file.isEmpty())
        worker.keep_state_in(state_file.toStdString());
    {
        // The block bounds the progress line and the signal watcher, so both are destroyed before
        // any message below is printed.
        progress_line line(!args.has("--quiet"));
        std::optional<stop_on_signal> stopping;
        if (!state_file.isEmpty())
            stopping.emplace(worker.control());
        worker.start();
        // Redraws until wait reports the search finished; the progress share times drive.size
        // gives the bytes covered, e.g. 0.25 of a 1000000000-byte drive shows 250000000.
        while (!worker.wait(200))
            line.show(QStringLiteral("searching %1").arg(drive.path),
                      uint64_t(worker.progress() * double(drive.size)), drive.size,
                      QStringLiteral("%1 found").arg(worker.found_count()));
    }
    // A refusal is checked before the stop code, so a search that could not run is reported as
    // such even if a stop was also asked for.
    if (!worker.refusal().isEmpty()) {
        fail(worker.refusal());
        return std::nullopt;
    }
    // A stop code can only come from the signal watcher set up above, which exists only with
    // --resume, so state_file is non-empty in this message.
    if (worker.control().stop_code() != 0) {
        fail(QStringLiteral("stopped; the same command with --resume %1 goes on where it stopped").arg(state_file));
        return std::nullopt;
    }
    return worker.found();
}

// The sectors the search could not read, told on standard error; whether there were none.
bool read_whole_disk(const partition_repair_c& worker, const drive_item_s& drive)
{
    // Zero unread sectors means the whole disk was read; the size shown counts 512 bytes per
    // sector.
    if (worker.unread_sectors() == 0)
        return true;
    fail(QStringLiteral("could not read %1 sectors (%2) of %3: partitions there may be missing")
             .arg(worker.unread_sectors())
             .arg(format_size(worker.unread_sectors() * 512))
             .arg(drive.path));
    return false;
}

// The range is inclusive at both ends: start 2048 and end 4095 give 2048 sectors; it expects
// end_sector not below start_sector.
uint64_t sector_count(const partition_item_s& p)
{
    return p.end_sector - p.start_sector + 1;
}

// The GPT type is what a GPT repair would write; the GUID, name and
// attributes are told where a surviving GPT gave them.
QJsonObject partition_json(const partition_item_s& p)
{
    // Without a GPT type GUID of its own, the partition gets the type that gpt_type_of picks for
    // its file system.
    QJsonObject json{{"file_system", p.file_system},
                     {"type", p.type},
                     {"type_guid", p.type_guid.isEmpty() ? gpt_type_of(p.file_system) : p.type_guid},
                     {"start_sector", qint64(p.start_sector)},
                     {"end_sector", qint64(p.end_sector)}};
    // partition_guid is set only where a surviving GPT gave the entry, so name and attributes are
    // told only then.
    if (!p.partition_guid.isEmpty()) {
        json.insert("partition_guid", p.partition_guid);
        json.insert("name", p.name);
        // Attributes as 16 zero-padded hex digits: 1 becomes "0000000000000001".
        json.insert("attributes", QString::number(p.attributes, 16).rightJustified(16, u'0'));
    }
    return json;
}

void print_partitions(const QList<partition_item_s>& found, bool json)
{
    // JSON always prints an array, an empty one when nothing was found, so machines need no
    // special case.
    if (json) {
        QJsonArray list;
        for (const partition_item_s& p : found)
            list.append(partition_json(p));
        print_json(QJsonDocument(list));
        return;
    }
    if (found.isEmpty()) {
        print_line(QStringLiteral("no partitions found"));
        return;
    }
    std::vector<QStringList> rows = {{"#", "file system", "type", "start sector", "end sector", "size"}};
    // The # column counts from 0 in found's order; size is the sector count times that partition's
    // own sector size.
    for (qsizetype i = 0; i < found.size(); ++i) {
        const partition_item_s& p = found[i];
        rows.push_back({QString::number(i), p.file_system, QString::number(p.type),
                        QString::number(p.start_sector), QString::number(p.end_sector),
                        format_size(sector_count(p) * p.sector_size)});
    }
    print_table(rows);
}

// The found list as the repair uses it: each partition with its place in the
// table, or with why it got none; the entries of the current table it drops;
// and once written, where the old sectors went and what the system made of
// the table.
void print_repair(const QList<partition_item_s>& found, const partition_repair_c::plan& plan,
                  const partition_repair_c* written, bool json)
{
    // reasons is indexed like found; an empty string marks a partition that got a slot.
    const table_choice& table = plan.choice;
    QList<QString> reasons(found.size());
    // Each left_out index must lie within found.
    for (const left_out_partition& l : table.left_out)
        reasons[l.index] = QString::fromLatin1(left_out_text(l.reason));
    if (json) {
        QJsonArray list;
        qsizetype kept = 0;
        for (qsizetype i = 0; i < found.size(); ++i) {
            QJsonObject entry = partition_json(found[i]);
            // Partitions without a reason take kept entries in turn, so kept must hold one entry
            // for each of them, in found's order.
            if (reasons[i].isEmpty())
                entry.insert("slot", qint64(table.kept[kept++].number) - 1);
            else
                entry.insert("left_out", reasons[i]);
            list.append(entry);
        }
        QJsonArray dropped_list;
        for (const table_entry& entry : plan.dropped)
            dropped_list.append(entry_json(entry));
        QJsonObject report{{"table", scheme_word(table.scheme)},
                           {"partitions", list},
                           {"dropped", dropped_list},
                           {"written", written != nullptr}};
        // written is null for a plan only, shown before a refusal, so backup and reread are told
        // only after a real write.
        if (written) {
            report.insert("backup", written->backup_path());
            report.insert("reread", reread_word(written->reread()));
        }
        print_json(QJsonDocument(report));
        return;
    }
    print_line(QStringLiteral("partition table: %1").arg(QString::fromLatin1(scheme_word(table.scheme)).toUpper()));
    std::vector<QStringList> rows = {{"slot", "file system", "type", "start sector", "sectors"}};
    // The text form lists only the kept entries; left-out and dropped ones follow as lines of
    // their own.
    for (const kept_partition& k : table.kept) {
        const partition_item_s& p = k.partition;
        rows.push_back({QString::number(k.number - 1), p.file_system, QString::number(p.type),
                        QString::number(p.start_sector), QString::number(sector_count(p))});
    }
    print_table(rows);
    for (const left_out_partition& l : table.left_out) {
        const partition_item_s& p = found[l.index];
        print_line(QStringLiteral("left out: %1 at sector %2 (%3 sectors): %4")
                       .arg(p.file_system)
                       .arg(p.start_sector)
                       .arg(sector_count(p))
                       .arg(reasons[l.index]));
    }
    for (const table_entry& entry : plan.dropped)
        print_line(QStringLiteral("dropped: partition %1 of the current table, %2")
                       .arg(entry.number)
                       .arg(entry_text(entry)));
}

// On failure it returns null with status set, exit_usage for a wrong count of arguments; on
// success status is left as it was.
const drive_item_s* readable_disk(const arguments& args, int& status)
{
    if (args.positional.size() != 1) {
        status = fail(QStringLiteral("%1 takes one DISK").arg(args.command), exit_usage);
        return nullptr;
    }
    QString error;
    const drive_item_s* drive = find_readable_disk(args.positional.front(), error);
    if (!drive)
        status = fail(error);
    return drive;
}

} // namespace

// Prints what was found even when part of the disk was unread, then ends with exit_partly in that
// case.
int command_find_partitions(const arguments& args)
{
    int status = exit_ok;
    const drive_item_s* drive = readable_disk(args, status);
    if (!drive)
        return status;
    partition_repair_c worker;
    const std::optional<QList<partition_item_s>> found = search(worker, *drive, args);
    if (!found)
        return exit_failure;
    print_partitions(*found, args.has("--json"));
    return read_whole_disk(worker, *drive) ? exit_ok : exit_partly;
}

int command_repair(const arguments& args)
{
    // --yes is checked before the disk is even looked up, so an unconfirmed repair touches
    // nothing.
    if (!args.has("--yes"))
        return fail(QStringLiteral("repair rewrites the partition table of the disk; add --yes to confirm"),
                    exit_usage);
    std::optional<table_scheme> wanted;
    // No --table leaves wanted empty so the plan picks the scheme; a word that scheme_of_word
    // rejects is a usage error.
    if (const QString word = args.value("--table"); !word.isEmpty() && !(wanted = scheme_of_word(word)))
        return fail(QStringLiteral("--table takes mbr or gpt, not %1").arg(word), exit_usage);
    int status = exit_ok;
    const drive_item_s* drive = readable_disk(args, status);
    if (!drive)
        return status;
    // A read-only image is refused before the search, so a long search is not spent on a disk that
    // cannot be written.
    if (const QString refusal = read_only_image_refusal(*drive); !refusal.isEmpty())
        return fail(refusal);
    partition_repair_c worker;
    const std::optional<QList<partition_item_s>> searched = search(worker, *drive, args);
    if (!searched)
        return exit_failure;
    const QList<partition_item_s>& found = *searched;
    // An incomplete search writes only with --force; the size shown counts 512 bytes per sector.
    if (!worker.complete() && !args.has("--force"))
        return fail(QStringLiteral("the search could not read %1 sectors (%2) of %3, so partitions may be "
                                   "missing; sector 0 left as it was; add --force to write the table anyway")
                        .arg(worker.unread_sectors())
                        .arg(format_size(worker.unread_sectors() * 512))
                        .arg(drive->path));
    // The plan reads the current sector 0; none means that read failed.
    const std::optional<partition_repair_c::plan> plan = worker.plan_repair(wanted);
    if (!plan)
        return fail(QStringLiteral("cannot read sector 0 of %1%2").arg(drive->path, open_failure()));
    if (plan->choice.kept.isEmpty())
        return fail(QStringLiteral("no partition the table can hold found on %1; sector 0 left as it was")
                        .arg(drive->path));
    // A shrunk disk is refused even with --force.
    if (plan->shrunk)
        return fail(QStringLiteral("%1 holds %2 sectors, fewer than its GPT was made for: it is not the disk "
                                   "that table belongs to, or it is read short; sector 0 left as it was")
                        .arg(drive->path)
                        .arg(plan->disk.shape.sectors));
    const bool json = args.has("--json");
    // The table that would be written is printed before the refusal, so the user sees what --force
    // would write.
    if (!plan->dropped.isEmpty() && !args.has("--force")) {
        print_repair(found, *plan, nullptr, json);
        return fail(QStringLiteral("the new table would drop %1 %2 of the current table of %3; "
                                   "sector 0 left as it was; add --force to write it anyway")
                        .arg(plan->dropped.size())
                        .arg(plan->dropped.size() == 1 ? "partition" : "partitions")
                        .arg(drive->path));
    }
    // A nonzero result is a failed write; write_failure is given the backup path so the message
    // can tell where the old sectors are.
    if (worker.repair(*plan) != 0)
        return fail(write_failure(*drive, worker.backup_path()));
    print_repair(found, *plan, &worker, json);
    // For people, also beside the JSON.
    for (const QString& line : {backup_text(worker.last_write()),
                                reread_text(worker.reread())}) {
        // With --json these lines go to standard error, so standard output holds only the JSON
        // document.
        if (json)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        else
            print_line(line);
    }
    // Only reachable on an incomplete search when --force was given; the table is written but
    // exit_partly is returned.
    return read_whole_disk(worker, *drive) ? exit_ok : exit_partly;
}
