#include "recovery/ntfs_recovery.h"

#include "platform/locations.h"
#include "recovery/copy_file.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

ntfs_entry_s to_entry(const ntscan::ntfs_entry_s& record)
{
    ntfs_entry_s entry;
    entry.id = record.id;
    entry.parent = record.parent;
    entry.size = record.size;
    entry.date2 = record.date2;
    entry.date1 = record.date1;
    entry.accessed = record.accessed;
    entry.flags = record.flags;
    std::copy(std::begin(record.name), std::end(record.name), entry.name);
    entry.name[259] = 0;
    return entry;
}

} // namespace

ntfs_recovery_c::ntfs_recovery_c(QObject* parent) : counted_engine_c(parent) {}

ntfs_recovery_c::~ntfs_recovery_c()
{
    stop_and_wait();
    if (context_.open)
        ntscan::ntfs_scan_release(&context_);
}

void ntfs_recovery_c::reset()
{
    reset_state();
    entries_.clear();
}

QByteArray ntfs_recovery_c::device_name(const volume_item_s& volume)
{
    char name[260] = {};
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
        QDir().mkpath(QFileInfo(QString::fromStdString(log_path)).path());
        if (FILE* log = std::fopen(log_path.c_str(), "a")) {
            const std::time_t now = std::time(nullptr);
            std::string stamp = std::ctime(&now);
            stamp = stamp.substr(0, stamp.find_first_of("\r\n"));
            std::fprintf(log, "%s  %s%s\n", stamp.c_str(), where, message);
            std::fclose(log);
        }
    }
    std::fprintf(stderr, "ERROR: %s%s\n", where, message);
    std::fflush(stderr);
}

void ntfs_recovery_c::run()
{
    // Not reset(): a pause or a stop given before this first step holds.
    reset_counters();
    entries_.clear();
    const QByteArray name = device_name(volume_);
    if (context_.open) {
        ntscan::ntfs_scan_release(&context_);
        std::memset(static_cast<void*>(&context_), 0, sizeof context_);
    }
    const int started = ntscan::ntfs_scan_startup(name.constData(), &context_);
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
        const ntfs_entry_s entry = to_entry(record);
        const int32_t done = int32_t(context_.c3 + 8 * (context_.c1 + context_.c2));
        // A library that reports no total leaves the progress at 0 until the end.
        if (context_.total != 0)
            set_progress(double(done) / double(context_.total));
        count_entry();
        if ((entry.flags & ntfs_flag_deleted) || !(entry.flags & ntfs_flag_file)) {
            if ((entry.flags & ntfs_flag_deleted) && entry_traits<ntfs_entry_s>::shown_file(entry))
                count_file();
            entries_.insert(entry.id, entry);
        }
    }
    adopt_orphans(entries_);
    link_entries(entries_);
    mark_entries(entries_);
}

void ntfs_recovery_c::adopt_orphans(entry_hash<ntfs_entry_s>& entries)
{
    if (!entries.contains(ntfs_root_record)) {
        ntfs_entry_s root;
        root.id = ntfs_root_record;
        root.parent = ntfs_root_record;
        root.flags = ntfs_flag_directory;
        entries.insert(root.id, root);
    }
    for (ntfs_entry_s& entry : entries)
        if (!entries.contains(entry.parent))
            entry.parent = ntfs_root_record;
}

int ntfs_recovery_c::recover_file(int64_t id, QString path)
{
    // Not removed first: the export hands over a file just made for this
    // file alone, and a name left free meanwhile could be taken by a link.
    int32_t free_share = 0;
    const int result = ntscan::ntfs_scan_extract(&context_, id, path.toLocal8Bit().constData(), &free_share);
    return result == ntscan::extract_damaged ? recovered_damaged : result;
}

int ntfs_recovery_c::write_item(const recovery_item_s& item, const QString& path)
{
    if (item.attributes & ntfs_flag_deleted)
        return recover_file(item.id, path);
    std::wstring live_path;
    if (file_path(item.id, &live_path) < 0)
        return -1;
    return copy_file(live_path, path.toStdWString());
}

int ntfs_recovery_c::recoverable_share(int64_t id)
{
    int32_t free_share = 0;
    return ntscan::ntfs_scan_free_share(&context_, id, &free_share) < 0 ? -1 : free_share;
}

entry_notes ntfs_recovery_c::notes_of(int64_t id)
{
    const auto found = entries_.constFind(id);
    if (found == entries_.cend() || !(found->flags & ntfs_flag_deleted))
        return {};
    return {{}, recoverable_share(id)};
}

int ntfs_recovery_c::file_path(int64_t id, std::wstring* out) const
{
    return entry_file_path(entries_, id, volume_.mount_path, out);
}
