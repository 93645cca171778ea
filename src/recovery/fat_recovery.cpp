#include "recovery/fat_recovery.h"

#include "platform/debug_log.h"
#include "platform/open_bytes.h"
#include "recovery/fat/fat_volume.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_set>
#include <vector>

namespace {

bool deleted_file(const fat_entry_s& e)
{
    return (e.attributes & fat_attribute_deleted) && !(e.attributes & fat_attribute_directory);
}

template <size_t N>
void copy_name(char16_t (&to)[N], const char16_t* from)
{
    size_t i = 0;
    for (; i + 1 < N && from[i]; ++i)
        to[i] = from[i];
    to[i] = 0;
}

} // namespace

// A directory being read, with what its entries inherit.
struct fat_recovery_c::open_directory {
    fat_dir_s dir;
    uint32_t cluster = 0;       // the parent cluster of its entries
    uint8_t in_deleted_dir = 0;
};

fat_recovery_c::fat_recovery_c(QObject* parent) : counted_engine_c(parent) {}

fat_recovery_c::~fat_recovery_c()
{
    stop_and_wait();
}

void fat_recovery_c::reset()
{
    reset_state();
    entries_.clear();
    fs_.reset();
    source_.reset();
}

int64_t fat_recovery_c::fat_time(uint16_t date, uint16_t time)
{
    if (date == 0) // never set: not a day in 1979
        return 0;
    std::tm calendar{};
    calendar.tm_year = (date >> 9) + 80;
    calendar.tm_mon = ((date >> 5) & 15) - 1;
    calendar.tm_mday = date & 31;
    calendar.tm_hour = time >> 11;
    calendar.tm_min = (time >> 5) & 63;
    calendar.tm_sec = (time & 31) * 2;
    calendar.tm_isdst = 0;
    const std::time_t seconds = std::mktime(&calendar);
    return seconds == std::time_t(-1) ? 0 : int64_t(seconds);
}

int64_t fat_recovery_c::scan_time(uint16_t date, uint16_t time)
{
    const auto [at, added] = times_.try_emplace(uint32_t(date) << 16 | time, 0);
    if (added)
        at->second = fat_time(date, time);
    return at->second;
}

void fat_recovery_c::run()
{
    // Not reset(): a pause or a stop given before this first step holds.
    reset_counters();
    entries_.clear();
    times_.clear(); // the time zone may have changed since the last scan
    mount_volume();
    platform::debug_log("Start Fat Scan.\n");
    walk_volume();
    mark_overwritten();
    set_unreadable_sectors(int64_t(fs_->unreadable.size()));

    fat_entry_s root;
    root.attributes = fat_attribute_directory;
    entries_.insert(0, root);
    link_entries(entries_);
    mark_entries(entries_);
}

// A volume that cannot be opened or mounted leaves the file system
// unmounted: the walk then finds nothing, never the last scan's volume.
void fat_recovery_c::mount_volume()
{
    fs_ = std::make_unique<fat_fs_s>();
    source_ = platform::open_bytes(volume_.volume_name.toStdString(), platform::device::generic_read).bytes;
    if (source_ && f_mount(fs_.get(), *source_, 0) != fat_ok)
        platform::debug_log("FAT: the volume holds no FAT the driver can mount.\n");
}

bool fat_recovery_c::open_root(open_directory& top)
{
    if (f_opendir(&top.dir, fs_.get(), u"/") != fat_ok) {
        platform::debug_log("f_opendir failed 1.\n");
        return false;
    }
    return true;
}

bool fat_recovery_c::open_subdirectory(open_directory& frame)
{
    if (f_opendir(&frame.dir, fs_.get(), u"/") != fat_ok) {
        platform::debug_log("f_opendir failed 2.\n");
        return false;
    }
    frame.dir.start_cluster = frame.cluster;
    frame.dir.current_cluster = frame.cluster;
    return f_readdir(&frame.dir, nullptr) == fat_ok;
}

int fat_recovery_c::next_entry(open_directory& frame, fat_info_s& info)
{
    const int64_t read = entries_read();
    const double p = double(read) / 2000.0;
    set_progress(p <= 1.0 ? p : 0.99);
    count_entry();
    platform::debug_log("file count:%d\n", int(read + 1));
    if (f_readdir(&frame.dir, &info) != fat_ok) {
        platform::debug_log("f_readdir failed 1.\n");
        return 0;
    }
    return info.short_name[0] != 0;
}

// Depth first, entry by entry, as a recursive walk would go; the open
// directories live on an explicit stack so that a crafted chain of nested
// directories cannot exhaust the thread's stack.
void fat_recovery_c::walk_volume()
{
    char16_t long_name[512];
    // Each directory cluster is read once, whichever entries point at it.
    std::unordered_set<uint32_t> walked;
    std::vector<open_directory> stack(1);
    if (!open_root(stack.back()))
        return;
    while (!stack.empty()) {
        open_directory& frame = stack.back();
        if (!wait_while_paused()) {
            stack.pop_back();
            continue;
        }
        fat_info_s info;
        info.long_name = long_name;
        info.long_name_size = 512;
        long_name[0] = 0;
        if (!next_entry(frame, info)) {
            stack.pop_back();
            continue;
        }
        const bool listed = (info.attributes & (fat_attribute_directory | fat_attribute_deleted)) != 0;
        if (info.start_cluster == 0 || info.short_name[0] == u'.' || !listed)
            continue;

        fat_entry_s entry;
        entry.in_deleted_dir = frame.in_deleted_dir;
        entry.start_cluster = info.start_cluster;
        entry.size = info.size;
        entry.attributes = info.attributes;
        if (frame.in_deleted_dir)
            entry.attributes |= fat_attribute_deleted;
        entry.parent_cluster = frame.cluster;
        entry.modified = scan_time(info.write_date, info.write_time);
        entry.created = scan_time(info.creation_date, info.creation_time);
        entry.accessed = scan_time(info.access_date, 0);
        if (long_name[0]) {
            copy_name(entry.name, long_name);
        } else {
            copy_name(entry.name, info.short_name);
            // The deletion mark took the short name's first character.
            if (info.attributes & fat_attribute_deleted)
                entry.name[0] = u'#';
        }

        if (store(entry) && (entry.attributes & fat_attribute_directory) &&
            walked.insert(entry.start_cluster).second) {
            open_directory child;
            child.cluster = entry.start_cluster;
            child.in_deleted_dir = frame.in_deleted_dir
                                       ? frame.in_deleted_dir
                                       : uint8_t((entry.attributes & fat_attribute_deleted) ? 1 : 0);
            if (open_subdirectory(child))
                stack.push_back(child);
        }
    }
}

bool fat_recovery_c::store(const fat_entry_s& n)
{
    const auto found = entries_.find(n.start_cluster);
    if (found == entries_.end()) {
        entries_.insert(n.start_cluster, n);
        if (deleted_file(n))
            count_file();
        return true;
    }
    fat_entry_s& e = *found;
    // A live directory keeps its record: an entry cross-linked to its cluster
    // must not unhook the subtree below it.
    const bool e_live_directory = (e.attributes & fat_attribute_directory) &&
                                  !(e.attributes & fat_attribute_deleted);
    if (e_live_directory || (!e.in_deleted_dir && n.in_deleted_dir))
        return false;
    if ((n.attributes & fat_attribute_deleted) && n.created <= e.created)
        return false;
    if (deleted_file(n) && !deleted_file(e))
        count_file();
    else if (!deleted_file(n) && deleted_file(e))
        uncount_file();
    e = n;
    return true;
}

int fat_recovery_c::recover_file(int64_t id, QString path)
{
    const auto found = entries_.constFind(uint32_t(id));
    if (found == entries_.cend() || !fs_)
        return -1;
    fat_file_s file;
    file.fs = fs_.get();
    file.mount_id = fs_->mount_id;
    file.flags = fat_file_read;
    file.size = found->size;
    file.start_cluster = found->start_cluster;
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return -1;
    const int deleted = (found->attributes & fat_attribute_deleted) ? 1 : 0;
    uint8_t buffer[4096];
    int read = fat_ok;
    bool written = true;
    while (read == fat_ok && written && file.position < file.size) {
        uint32_t got = 0;
        read = f_readdata(&file, buffer, sizeof buffer, &got, deleted);
        written = std::fwrite(buffer, 1, got, out) == got;
    }
    // A file cut short, by the volume or by a full destination, is a failure
    // and leaves nothing behind; one with zeros for bad sectors is damaged.
    const bool whole = std::fclose(out) == 0 && written && read == fat_ok;
    if (!whole)
        QFile::remove(path);
    return !whole ? -1 : file.unreadable_sectors ? recovered_damaged : recovered;
}

bool fat_recovery_c::overwritten(int64_t id) const
{
    const auto found = entries_.constFind(uint32_t(id));
    return found != entries_.cend() && found->overwritten;
}

// In cluster order, so the FAT is read one sector after the other.
void fat_recovery_c::mark_overwritten()
{
    QList<uint32_t> keys = entries_.keys();
    std::sort(keys.begin(), keys.end());
    for (uint32_t key : keys) {
        fat_entry_s& entry = entries_[key];
        bool free = true;
        entry.overwritten = !(entry.attributes & fat_attribute_directory) &&
                            f_cluster_free(fs_.get(), key, &free) == fat_ok && !free;
    }
}

int fat_recovery_c::file_path(int64_t id, std::wstring* out) const
{
    return entry_file_path(entries_, uint32_t(id), volume_.mount_path, out);
}
