#include "recovery/exfat_recovery.h"

#include "platform/debug_log.h"
#include "platform/open_bytes.h"
#include "recovery/exfat/directory.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

// How the clusters of a kept entry follow one another.
exfat::run_kind run_of(bool no_fat_chain, bool deleted)
{
    if (no_fat_chain)
        return exfat::run_kind::contiguous;
    // A deletion zeroes the chain: what is left is the free space after the start.
    return deleted ? exfat::run_kind::free_clusters : exfat::run_kind::chain;
}

} // namespace

// A directory to read, with what its entries inherit.
struct exfat_recovery_c::pending_directory {
    uint64_t position = 0; // the parent position of its entries
    exfat::directory_place place;
    bool in_deleted_dir = false;
};

exfat_recovery_c::exfat_recovery_c(QObject* parent) : counted_engine_c(parent) {}

exfat_recovery_c::~exfat_recovery_c()
{
    stop_and_wait();
}

void exfat_recovery_c::reset()
{
    reset_state();
    entries_.by_key.clear();
    fs_.reset();
    source_.reset();
}

void exfat_recovery_c::run()
{
    // Not reset(): a pause or a stop given before this first step holds.
    reset_counters();
    entries_.by_key.clear();
    fs_.reset();
    source_ = platform::open_bytes(volume_.volume_name.toStdString(), platform::device::generic_read).bytes;
    if (source_) {
        fs_ = std::make_unique<exfat::volume>(*source_);
        if (!fs_->open()) {
            platform::debug_log("exFAT: no sound boot region, or no allocation bitmap.\n");
            fs_.reset();
        }
    }
    if (fs_) {
        if (fs_->layout().from_backup)
            platform::debug_log("exFAT: the main boot region is damaged; the backup serves.\n");
        walk_volume();
    }

    add_root(entries_, exfat::attribute_directory);
    link_entries(entries_);
    mark_entries(entries_);
}

// Each directory's sets are kept as it is read; the directories found wait
// on a stack, so a crafted nesting cannot exhaust the thread's stack.
void exfat_recovery_c::walk_volume()
{
    std::unordered_set<uint32_t> walked = {fs_->layout().root_cluster};
    std::vector<pending_directory> pending(1);
    pending.back().place = {fs_->layout().root_cluster, 0, exfat::run_kind::chain};
    bool going = true;
    while (going && !pending.empty()) {
        const pending_directory dir = pending.back();
        pending.pop_back();
        const bool whole = exfat::read_directory(*fs_, dir.place, [&](uint64_t position, const exfat::entry_set& set) {
            going = wait_while_paused();
            if (!going)
                return false;
            const double p = double(entries_read()) / 2000.0;
            set_progress(std::min(p, 0.99));
            count_entry();
            if (std::optional<pending_directory> child = keep(dir, position, set);
                child && walked.insert(child->place.first_cluster).second)
                pending.push_back(*child);
            return true;
        });
        if (!whole)
            platform::debug_log("exFAT: a directory could not be read whole.\n");
    }
}

std::optional<exfat_recovery_c::pending_directory>
exfat_recovery_c::keep(const pending_directory& dir, uint64_t position, const exfat::entry_set& set)
{
    const bool directory = (set.attributes & exfat::attribute_directory) != 0;
    const bool deleted = set.deleted || dir.in_deleted_dir;
    // Live files need no recovery. An empty file has no cluster, yet its
    // name and times come back; other entries without a cluster hold nothing.
    const bool empty_file = !directory && set.first_cluster == 0 && set.length == 0;
    if ((!directory && !deleted) || !(empty_file || fs_->layout().valid_cluster(set.first_cluster)))
        return std::nullopt;
    recovered_entry entry;
    entry.key = int64_t(position);
    entry.parent = int64_t(dir.position);
    entry.start = set.first_cluster;
    entry.size = set.length;
    entry.valid_size = set.valid_length;
    entry.modified = set.modified.seconds();
    entry.created = set.created.seconds();
    entry.accessed = set.accessed.seconds();
    entry.attributes = uint8_t(set.attributes & 0x37) | (deleted ? exfat_attribute_deleted : 0);
    entry.directory = directory;
    entry.file = !directory;
    entry.deleted = deleted;
    entry.in_deleted_directory = dir.in_deleted_dir;
    entry.overwritten = deleted && !empty_file && fs_->in_use(set.first_cluster);
    entry.contiguous = set.no_fat_chain;
    entry.name = entry_name(set.name.data(), std::min<size_t>(set.name.size(), 255));
    entries_.by_key.insert(entry.key, entry);
    count_file();
    // A deleted directory whose start holds something else now has nothing
    // of its own left to read.
    if (!directory || entry.overwritten)
        return std::nullopt;
    pending_directory child;
    child.position = position;
    child.place = {set.first_cluster, set.length, run_of(set.no_fat_chain, deleted)};
    child.in_deleted_dir = deleted;
    return child;
}

bool exfat_recovery_c::write_content(const recovered_entry& entry, std::FILE* out)
{
    const uint32_t cluster_bytes = fs_->layout().cluster_bytes;
    const uint64_t valid = std::min(entry.valid_size, entry.size);
    const uint64_t count = (valid + cluster_bytes - 1) / cluster_bytes;
    const std::vector<uint32_t> clusters =
        fs_->clusters(uint32_t(entry.start), count, run_of(entry.contiguous, entry.deleted));
    if (clusters.size() != count)
        return false;
    std::vector<uint8_t> buffer;
    uint64_t left = valid;
    for (const uint32_t c : clusters) {
        if (!fs_->read_clusters({c}, buffer))
            return false;
        const size_t bytes = size_t(std::min<uint64_t>(left, cluster_bytes));
        if (std::fwrite(buffer.data(), 1, bytes, out) != bytes)
            return false;
        left -= bytes;
    }
    // Past the valid length the volume holds whatever was there: a reader sees zeros.
    const std::vector<uint8_t> zeros(cluster_bytes, 0);
    for (uint64_t z = entry.size - valid; z > 0;) {
        const size_t bytes = size_t(std::min<uint64_t>(z, cluster_bytes));
        if (std::fwrite(zeros.data(), 1, bytes, out) != bytes)
            return false;
        z -= bytes;
    }
    return true;
}

int exfat_recovery_c::recover_file(int64_t id, QString path)
{
    const auto found = entries_.by_key.constFind(id);
    if (found == entries_.by_key.cend() || !fs_ || found->directory)
        return -1;
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return -1;
    const bool written = write_content(*found, out);
    // A file cut short, by the volume or by a full destination, is a failure
    // and leaves nothing behind.
    const bool whole = std::fclose(out) == 0 && written;
    if (!whole)
        QFile::remove(path);
    return whole ? recovered : -1;
}

bool exfat_recovery_c::overwritten(int64_t id) const
{
    const auto found = entries_.by_key.constFind(id);
    return found != entries_.by_key.cend() && found->overwritten;
}

int exfat_recovery_c::file_path(int64_t id, std::wstring* out) const
{
    return entry_file_path(entries_, id, volume_.mount_path, out);
}
