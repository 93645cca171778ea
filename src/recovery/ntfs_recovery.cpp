/*
 * Drives the NTFS scanning library over one volume on the engine's worker thread. run opens the
 * device by its "/dev/hd" name and pulls records one at a time, turning each into a
 * recovered_entry. It keeps only directories and deleted entries, then repairs, links and marks
 * the tree. Counts, progress and pausing go through counted_engine_c. Deleted files are extracted
 * through the same context_ that run opened, while live files are copied from the mounted volume.
 */
#include "recovery/ntfs_recovery.h"

#include "platform/locations.h"
#include "recovery/copy_file.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

namespace {

// valid_size is simply the full size. date1 becomes the modified time and date2 the created time.
// The name is read with the array length less one as its bound.
recovered_entry to_entry(const ntscan::ntfs_entry_s& record)
{
    recovered_entry entry;
    entry.key = record.id;
    entry.parent = record.parent;
    entry.size = uint64_t(record.size);
    entry.valid_size = entry.size;
    entry.modified = record.date1;
    entry.created = record.date2;
    entry.accessed = record.accessed;
    entry.attributes = record.flags;
    entry.directory = (record.flags & ntscan::entry_directory) != 0;
    entry.file = (record.flags & ntscan::entry_file) != 0;
    entry.deleted = (record.flags & ntscan::entry_deleted) != 0;
    // Records 0-11 are hidden, so record 11 is hidden and record 12 is not.
    entry.hidden = record.id <= ntfs_last_system_record;
    entry.name = entry_name(record.name, std::size(record.name) - 1);
    return entry;
}

} // namespace

ntfs_recovery_c::ntfs_recovery_c(QObject* parent) : counted_engine_c(parent) {}

ntfs_recovery_c::~ntfs_recovery_c()
{
    // The worker thread is stopped before the library context is released, so a running scan never
    // uses a released context.
    stop_and_wait();
    if (context_.open)
        ntscan::ntfs_scan_release(&context_);
}

void ntfs_recovery_c::reset()
{
    reset_state();
    entries_.by_key.clear();
}

QByteArray ntfs_recovery_c::device_name(const volume_item_s& volume)
{
    char name[260] = {};
    // For example, disk_number 1 and partition_number 2 give "/dev/hdb2".
    std::snprintf(name, sizeof name, "/dev/hd%c%d", char('a' + volume.disk_number),
                  volume.partition_number);
    return QByteArray(name);
}

void ntfs_recovery_c::log_startup_failure(int result) const
{
    char where[64];
    std::snprintf(where, sizeof where, "[%s:%d] ", "ntfs_recovery", 105);
    char message[96];
    std::snprintf(message, sizeof message, "ntfs_scan_startup failed with return value (%d)", result);

    const std::string log_path = platform::ntfs_log_file();
    if (!log_path.empty()) {
        // The log's folder is made first so that fopen in append mode can create the file.
        QDir().mkpath(QFileInfo(QString::fromStdString(log_path)).path());
        if (FILE* log = std::fopen(log_path.c_str(), "a")) {
            const std::time_t now = std::time(nullptr);
            std::string stamp = std::ctime(&now);
            // ctime's text ends in a newline; it is cut there so the stamp and the message share
            // one log line.
            stamp = stamp.substr(0, stamp.find_first_of("\r\n"));
            std::fprintf(log, "%s  %s%s\n", stamp.c_str(), where, message);
            std::fclose(log);
        }
    }
    // The message goes to stderr whether or not a log file could be written.
    std::fprintf(stderr, "ERROR: %s%s\n", where, message);
    std::fflush(stderr);
}

void ntfs_recovery_c::run()
{
    // Not reset(): a pause or a stop given before this first step holds.
    reset_counters();
    entries_.by_key.clear();
    const QByteArray name = device_name(volume_);
    // A context left open by an earlier run is released and zeroed, so startup always gets a fresh
    // one.
    if (context_.open) {
        ntscan::ntfs_scan_release(&context_);
        std::memset(static_cast<void*>(&context_), 0, sizeof context_);
    }
    const int started = ntscan::ntfs_scan_startup(name.constData(), &context_);
    // A negative startup result ends the scan with no entries kept.
    if (started < 0) {
        log_startup_failure(started);
        return;
    }

    while (wait_while_paused()) {
        ntscan::ntfs_entry_s record{};
        const int more = ntscan::ntfs_scan_next(&context_, &record);
        set_unreadable_sectors(context_.unreadable);
        if (!more)
            break;
        const recovered_entry entry = to_entry(record);
        // c1 and c2 are weighted by 8 against c3. For example, c3 100, c1 2 and c2 3 give 140
        // done.
        const int32_t done = int32_t(context_.c3 + 8 * (context_.c1 + context_.c2));
        // A library that reports no total leaves the progress at 0 until the end.
        if (context_.total != 0)
            set_progress(double(done) / double(context_.total));
        count_entry();
        // Live files are counted but not stored; they are read later through the mounted path.
        // Only deleted files that pass the shown-file rule count as files.
        if (entry.deleted || !entry.file) {
            if (entry.deleted && shown_file(entry))
                count_file();
            entries_.by_key.insert(entry.key, entry);
        }
    }
    // Orphans are adopted before linking so that every parent key links to a stored entry.
    adopt_orphans(entries_);
    link_entries(entries_);
    mark_entries(entries_);
}

void ntfs_recovery_c::adopt_orphans(recovered_entries& entries)
{
    add_root(entries, ntscan::entry_directory);
    // The root's own parent is the root key, so the root is never reparented.
    for (recovered_entry& entry : entries.by_key)
        if (!entries.by_key.contains(entry.parent))
            entry.parent = entries.root_key;
}

int ntfs_recovery_c::recover_file(int64_t id, QString path)
{
    // Not removed first: the export hands over a file just made for this
    // file alone, and a name left free meanwhile could be taken by a link.
    int32_t free_share = 0;
    // The free share the library reports is not used. Only extract_damaged is mapped, to
    // recovered_damaged; any other result is returned as it is.
    const int result = ntscan::ntfs_scan_extract(&context_, id, path.toLocal8Bit().constData(), &free_share);
    return result == ntscan::extract_damaged ? recovered_damaged : result;
}

int ntfs_recovery_c::write_item(const recovery_item_s& item, const QString& path)
{
    // The deleted flag in the row's attributes chooses library extraction. Any other row is
    // resolved to its path under the mount and copied.
    if (item.attributes & ntscan::entry_deleted)
        return recover_file(item.id, path);
    std::wstring live_path;
    if (file_path(item.id, &live_path) < 0)
        return -1;
    return copy_file(live_path, path.toStdWString());
}

int ntfs_recovery_c::recoverable_share(int64_t id)
{
    int32_t free_share = 0;
    // A negative library result becomes -1.
    return ntscan::ntfs_scan_free_share(&context_, id, &free_share) < 0 ? -1 : free_share;
}

entry_notes ntfs_recovery_c::notes_of(int64_t id)
{
    const auto found = entries_.by_key.constFind(id);
    // Unknown ids and live entries get empty notes.
    if (found == entries_.by_key.cend() || !found->deleted)
        return {};
    return {{}, recoverable_share(id)};
}

int ntfs_recovery_c::file_path(int64_t id, std::wstring* out) const
{
    return entry_file_path(entries_, id, volume_.mount_path, out);
}
