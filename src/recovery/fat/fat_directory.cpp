#include "recovery/fat/directory_sector.h"
#include "recovery/fat/entry_names.h"
#include "recovery/fat/fat_internal.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

void fill_info(const fat_dir_s* dir, fat_info_s* info)
{
    unsigned n = 0;
    if (dir->current_sector) {
        const uint8_t* e = dir->entry;
        n = short_name_text(e, dir->deleted, info->short_name);
        info->attributes = uint8_t(e[11] | (dir->deleted ? fat_attr_deleted : 0));
        info->start_cluster = entry_cluster(dir->fs, e);
        info->size = platform::le32(e + 28);
        info->write_date = platform::le16(e + 24);
        info->write_time = platform::le16(e + 22);
        info->creation_date = platform::le16(e + 16);
        info->creation_time = platform::le16(e + 14);
        info->access_date = platform::le16(e + 18);
    }
    info->short_name[n] = 0;

    if (info->long_name && info->long_name_size) {
        unsigned length = 0;
        if (dir->current_sector && dir->long_name_index != no_long_name) {
            while (length + 1 < info->long_name_size && length < long_name_capacity &&
                   dir->long_name[length])
                info->long_name[length] = dir->long_name[length], ++length;
        }
        info->long_name[length] = 0;
    }
}

} // namespace

int dir_rewind(fat_dir_s* dir)
{
    const fat_fs_s* fs = dir->fs;
    dir->index = 0;
    dir->pending_result = fat_ok;
    uint32_t cluster = dir->start_cluster;
    if (cluster == 1 || cluster >= fs->fat_entries)
        return fat_internal_error;
    if (cluster == 0 && fs->fat_type == fat32)
        cluster = fs->root_cluster;
    dir->cycle_mark = cluster;
    dir->cycle_steps = 0;
    dir->cycle_span = 1;
    dir->listed_end = 0;
    if (cluster) {
        dir->current_cluster = cluster;
        dir->current_sector = cluster_to_sector(fs, cluster);
    } else {
        dir->current_cluster = 0;
        if (!fs->root_entries)
            return fat_internal_error;
        dir->current_sector = fs->root_start;
    }
    dir->entry = fs->window;
    return fat_ok;
}

namespace {

// True when `next` closes a cycle in the directory's chain. The mark moves
// to the current cluster after 1, 2, 4, ... steps, so a cycle is met within
// twice its length after it begins.
bool closes_cycle(fat_dir_s* dir, uint32_t next)
{
    if (next == dir->cycle_mark)
        return true;
    if (++dir->cycle_steps == dir->cycle_span) {
        dir->cycle_mark = next;
        dir->cycle_steps = 0;
        dir->cycle_span = uint16_t(dir->cycle_span * 2);
    }
    return false;
}

// Whether a deleted directory can go on in `cluster`: the FAT marks it free
// and its first sector holds directory entries that do not begin another
// directory. Its first sector is left in the window.
int continues_directory(fat_fs_s* fs, uint32_t cluster, bool& continues)
{
    continues = false;
    if (cluster < 2 || cluster >= fs->fat_entries)
        return fat_ok;
    const uint32_t entry = next_cluster(fs, cluster);
    if (entry == cluster_read_failed)
        return fat_disk_error;
    continues = entry == 0 && move_window(fs, cluster_to_sector(fs, cluster)) == fat_ok &&
                holds_directory_entries(fs->window, fs->sector_size) && !is_dot(fs->window);
    return fat_ok;
}

// The start cluster of the first entry in the window that names one; 0
// when none does.
uint32_t first_listed_cluster(const fat_fs_s* fs)
{
    for (unsigned at = 0; at < fs->sector_size && fs->window[at] != 0; at += dir_entry_size) {
        const uint8_t* e = fs->window + at;
        if ((e[11] & 0x3F) == fat_attr_long_name)
            continue;
        if (const uint32_t cluster = entry_cluster(fs, e))
            return cluster;
    }
    return 0;
}

// How far past the data its last cluster lists a deleted directory's next
// cluster is looked for: near it, where a few files were written before the
// directory grew; and far, where a tool wrote all of a folder's files first.
constexpr uint32_t growth_window = 16;
constexpr uint32_t far_window = 4096;

// Takes `next` as where the deleted directory goes on, unless another
// deleted directory went on there.
bool take_continuation(fat_dir_s* dir, uint32_t next)
{
    const auto [at, taken] = dir->fs->continued.try_emplace(next, dir->start_cluster);
    return taken || at->second == dir->start_cluster;
}

// Where a deleted directory goes on after its current cluster, which it
// filled; 0 where it ends, cluster_read_failed when the FAT cannot be read
// there. Past the next cluster, a cluster is taken only when the first file
// it lists lies next to it, as a file written right before or after the
// directory grew, or, farther on, when that file's data follows right after
// the data of the files listed before.
uint32_t cleared_next_cluster(fat_dir_s* dir)
{
    fat_fs_s* fs = dir->fs;
    const uint32_t after = dir->current_cluster + 1;
    bool continues = false;
    if (continues_directory(fs, after, continues) != fat_ok)
        return cluster_read_failed;
    if (continues && take_continuation(dir, after))
        return after;
    const uint32_t from = dir->listed_end;
    for (uint32_t next = std::max(after + 1, from); from && next - from < far_window; ++next) {
        if (next - from >= growth_window) {
            if (fs->far_tests_left == 0)
                return 0;
            --fs->far_tests_left;
        }
        if (continues_directory(fs, next, continues) != fat_ok)
            return cluster_read_failed;
        const uint32_t first = continues ? first_listed_cluster(fs) : 0;
        const bool near = next - from < growth_window && (first == next - 1 || first == next + 1);
        if ((near || (continues && first == from)) && take_continuation(dir, next))
            return next;
    }
    return 0;
}

} // namespace

// The index is 16-bit: a directory ends at entry 65,535 whatever its chain
// says; a chain that comes back to a cluster it has passed ends there.
int dir_advance(fat_dir_s* dir)
{
    fat_fs_s* fs = dir->fs;
    if (dir->index == 0xFFFF || dir->current_sector == 0)
        return fat_no_entry;
    const unsigned per_sector = entries_per_sector(fs);
    const uint16_t index = ++dir->index;
    if (index % per_sector == 0) {
        ++dir->current_sector;
        if (dir->current_cluster == 0) {
            if (index >= fs->root_entries)
                return fat_no_entry;
        } else if ((index / per_sector) % fs->sectors_per_cluster == 0) {
            uint32_t next = 0;
            if (dir->chain_cleared) {
                next = cleared_next_cluster(dir);
                if (next == 0)
                    return fat_no_entry;
            } else {
                next = next_cluster(fs, dir->current_cluster);
                if (next < 2)
                    return fat_internal_error;
            }
            if (next == cluster_read_failed)
                return fat_disk_error;
            if (next >= fs->fat_entries || closes_cycle(dir, next))
                return fat_no_entry;
            dir->current_cluster = next;
            dir->listed_end = 0;
            dir->current_sector = cluster_to_sector(fs, next);
        }
    }
    dir->entry = fs->window + (index % per_sector) * dir_entry_size;
    return fat_ok;
}

namespace {

// Keeps where the data of the entry's file ends, past the current cluster,
// for a deleted directory to look for its next cluster there.
void note_listed_data(fat_dir_s* dir)
{
    if (!dir->chain_cleared)
        return;
    const fat_fs_s* fs = dir->fs;
    const uint32_t start = entry_cluster(fs, dir->entry);
    if (start <= dir->current_cluster || start >= fs->fat_entries)
        return;
    const uint64_t cluster_bytes = uint64_t(fs->sector_size) * fs->sectors_per_cluster;
    const uint64_t clusters = std::max<uint64_t>(1, (platform::le32(dir->entry + 28) + cluster_bytes - 1) / cluster_bytes);
    dir->listed_end = uint32_t(std::max<uint64_t>(dir->listed_end, std::min<uint64_t>(start + clusters, fs->fat_entries)));
}

} // namespace

int dir_read_entry(fat_dir_s* dir)
{
    entry_names names(dir->long_name);
    int result = fat_no_entry;
    while (dir->current_sector) {
        if (move_window(dir->fs, dir->current_sector)) {
            // The entries the sector held are lost, not those after it.
            names.lose_run();
            dir->index = uint16_t(dir->index | (entries_per_sector(dir->fs) - 1));
        } else {
            switch (names.take(dir->entry)) {
            case entry_names::slot::end:
                dir->current_sector = 0;
                return fat_no_entry;
            case entry_names::slot::short_entry:
                note_listed_data(dir);
                dir->deleted = names.deleted();
                dir->long_name_index = names.named() ? dir->index : no_long_name;
                return fat_ok;
            case entry_names::slot::other:
                break;
            }
        }
        result = dir_advance(dir);
        if (result) {
            dir->current_sector = 0;
            return result;
        }
    }
    return result;
}

int f_readdir(fat_dir_s* dir, fat_info_s* info)
{
    int result = validate_object(dir->fs, dir->mount_id);
    if (result)
        return result;
    if (!info)
        return dir_rewind(dir);
    if (dir->pending_result)
        return dir->pending_result;

    std::unique_ptr<char16_t[]> long_name(new (std::nothrow) char16_t[long_name_capacity]);
    if (!long_name)
        return fat_no_memory;
    dir->long_name = long_name.get();
    result = dir_read_entry(dir);
    if (result == fat_no_entry) {
        dir->current_sector = 0;
        result = fat_ok;
    }
    if (result == fat_ok) {
        fill_info(dir, info);
        const int advanced = dir_advance(dir);
        if (advanced == fat_no_entry) {
            dir->current_sector = 0;
        } else if (advanced) {
            // The entry is good: hand it out now and the failure next time.
            dir->pending_result = uint8_t(advanced);
            dir->current_sector = 0;
        }
    }
    dir->long_name = nullptr;
    return result;
}
