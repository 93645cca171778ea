#include "recovery/fat_recovery.h"

#include "platform/debug_log.h"
#include "platform/open_bytes.h"
#include "recovery/fat/fat_volume.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

bool deleted_file(const recovered_entry& e)
{
    return e.deleted && e.file;
}

// The longest name an entry keeps.
constexpr size_t name_most = 259;

} // namespace

// A directory being read, with what its entries inherit.
struct fat_recovery_c::open_directory {
    fat_dir_s dir;
    uint32_t cluster = 0;       // the parent cluster of its entries
    bool in_deleted_dir = false;
};

fat_recovery_c::fat_recovery_c(QObject* parent) : counted_engine_c(parent) {}

fat_recovery_c::~fat_recovery_c()
{
    stop_and_wait();
}

void fat_recovery_c::reset()
{
    reset_state();
    entries_.by_key.clear();
    fs_.reset();
    source_.reset();
}

void fat_recovery_c::run()
{
    // Not reset(): a pause or a stop given before this first step holds.
    reset_counters();
    entries_.by_key.clear();
    clock_.clear(); // the time zone may have changed since the last scan
    mount_volume();
    platform::debug_log("Start Fat Scan.\n");
    walk_volume();
    mark_overwritten();
    set_unreadable_sectors(int64_t(fs_->unreadable.size()));

    add_root(entries_, fat_attr_directory);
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
    frame.dir.chain_cleared = frame.in_deleted_dir;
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
        const bool listed = (info.attributes & (fat_attr_directory | fat_attr_deleted)) != 0;
        if (info.start_cluster == 0 || info.short_name[0] == u'.' || !listed)
            continue;

        recovered_entry entry;
        entry.key = info.start_cluster;
        entry.parent = frame.cluster;
        entry.start = info.start_cluster;
        entry.size = info.size;
        entry.valid_size = info.size;
        entry.modified = clock_.seconds(info.write_date, info.write_time);
        entry.created = clock_.seconds(info.creation_date, info.creation_time);
        entry.accessed = clock_.seconds(info.access_date, 0);
        entry.attributes = info.attributes;
        if (frame.in_deleted_dir)
            entry.attributes |= fat_attr_deleted;
        entry.directory = (entry.attributes & fat_attr_directory) != 0;
        entry.file = !entry.directory;
        entry.deleted = (entry.attributes & fat_attr_deleted) != 0;
        entry.in_deleted_directory = frame.in_deleted_dir;
        if (long_name[0]) {
            entry.name = entry_name(long_name, name_most);
        } else {
            entry.name = entry_name(info.short_name, name_most);
            // The deletion mark took the short name's first character.
            if (info.attributes & fat_attr_deleted)
                entry.name[0] = u'#';
        }

        if (store(entry) && entry.directory && walked.insert(info.start_cluster).second) {
            open_directory child;
            child.cluster = info.start_cluster;
            child.in_deleted_dir = frame.in_deleted_dir || entry.deleted;
            if (open_subdirectory(child))
                stack.push_back(child);
        }
    }
}

bool fat_recovery_c::store(const recovered_entry& n)
{
    const auto found = entries_.by_key.find(n.key);
    if (found == entries_.by_key.end()) {
        entries_.by_key.insert(n.key, n);
        if (deleted_file(n))
            count_file();
        return true;
    }
    recovered_entry& e = *found;
    // A live directory keeps its record: an entry cross-linked to its cluster
    // must not unhook the subtree below it.
    const bool e_live_directory = e.directory && !e.deleted;
    if (e_live_directory || (!e.in_deleted_directory && n.in_deleted_directory))
        return false;
    if (n.deleted && n.created <= e.created)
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
    const auto found = entries_.by_key.constFind(id);
    if (found == entries_.by_key.cend() || !fs_)
        return -1;
    fat_file_s file;
    file.fs = fs_.get();
    file.mount_id = fs_->mount_id;
    file.flags = fat_file_read;
    file.size = uint32_t(found->size);
    file.start_cluster = uint32_t(found->start);
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return -1;
    const int deleted = found->deleted ? 1 : 0;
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
    const auto found = entries_.by_key.constFind(id);
    return found != entries_.by_key.cend() && found->overwritten;
}

// In cluster order, so the FAT is read one sector after the other.
void fat_recovery_c::mark_overwritten()
{
    QList<int64_t> keys = entries_.by_key.keys();
    std::sort(keys.begin(), keys.end());
    for (const int64_t key : keys) {
        recovered_entry& entry = entries_.by_key[key];
        bool free = true;
        entry.overwritten = !entry.directory &&
                            f_cluster_free(fs_.get(), uint32_t(entry.start), &free) == fat_ok && !free;
    }
}

int fat_recovery_c::file_path(int64_t id, std::wstring* out) const
{
    return entry_file_path(entries_, id, volume_.mount_path, out);
}
