#include "recovery/fat/fat_internal.h"

#include <algorithm>
#include <cstring>

namespace {

int fail(fat_file_s* file, int result)
{
    file->flags |= fat_file_error;
    return result;
}

// fat_ok for an open file of the current mount that has not failed before.
int check_readable(const fat_file_s* file)
{
    const int valid = validate_object(file->fs, file->mount_id);
    if (valid)
        return valid;
    if (file->flags & fat_file_error)
        return fat_internal_error;
    if (!(file->flags & fat_file_read))
        return fat_not_open;
    return fat_ok;
}

// `count` cut to what is left of the file from its position.
uint32_t bytes_left(const fat_file_s* file, uint32_t count)
{
    return file->position < file->size ? std::min(count, file->size - file->position) : 0;
}

bool at_sector_start(const fat_file_s* file)
{
    return file->position % file->fs->sector_size == 0;
}

uint32_t sector_in_cluster(const fat_file_s* file)
{
    return (file->position / file->fs->sector_size) & (file->fs->sectors_per_cluster - 1u);
}

// Makes current_cluster the cluster the position has just entered: the start
// cluster first, then the FAT's next link; for a deleted file the next free
// cluster from there on.
int enter_next_cluster(fat_file_s* file, int deleted)
{
    if (deleted) {
        const uint32_t from = file->position == 0 ? file->start_cluster : file->current_cluster + 1;
        return first_free_cluster(file->fs, from, file->current_cluster);
    }
    uint32_t cluster = file->start_cluster;
    if (file->position != 0) {
        cluster = next_cluster(file->fs, file->current_cluster);
        if (cluster == cluster_read_failed)
            return fat_disk_error;
    }
    if (cluster < 2)
        return fat_internal_error;
    file->current_cluster = cluster;
    return fat_ok;
}

// The sector holding the position. At a sector start it comes from the
// current cluster (entered anew at a cluster start); inside a sector it is the
// buffered one, which must be there.
int sector_at_position(fat_file_s* file, int deleted, uint64_t& sector)
{
    if (!at_sector_start(file)) {
        sector = file->buffered_sector;
        return sector != fat_no_sector ? fat_ok : fat_internal_error;
    }
    const uint32_t in_cluster = sector_in_cluster(file);
    if (in_cluster == 0) {
        const int entered = enter_next_cluster(file, deleted);
        if (entered)
            return entered;
    }
    sector = cluster_to_sector(file->fs, file->current_cluster);
    if (!sector)
        return fat_internal_error;
    sector += in_cluster;
    return fat_ok;
}

// One sector into `out`; a bad one inside the source reads as zeros and is
// counted, one past the source's end fails.
int read_sector(fat_file_s* file, uint64_t sector, uint8_t* out)
{
    if (read_sectors(file->fs, sector, out, 1))
        return fat_ok;
    if (!source_holds(file->fs, sector))
        return fat_disk_error;
    std::memset(out, 0, file->fs->sector_size);
    ++file->unreadable_sectors;
    return fat_ok;
}

// Whole sectors go straight to the caller, up to the cluster's end; `step`
// gets the bytes read. A run that fails is read again sector by sector.
int read_whole_sectors(fat_file_s* file, uint64_t sector, uint32_t count, uint8_t* out, uint32_t& step)
{
    const uint32_t sector_size = file->fs->sector_size;
    const uint32_t sectors =
        std::min(count / sector_size, file->fs->sectors_per_cluster - sector_in_cluster(file));
    const bool read = read_sectors(file->fs, sector, out, sectors);
    for (uint32_t i = 0; !read && i < sectors; ++i)
        if (read_sector(file, sector + i, out + i * sector_size) != fat_ok)
            return fat_disk_error;
    step = sectors * sector_size;
    return fat_ok;
}

// Part of a sector is copied from the file's buffer, which is filled with
// that sector first unless it holds it already; `step` gets the bytes copied.
int read_through_buffer(fat_file_s* file, uint64_t sector, uint32_t count, uint8_t* out, uint32_t& step)
{
    if (sector != file->buffered_sector) {
        file->buffered_sector = fat_no_sector;
        if (read_sector(file, sector, file->buffer) != fat_ok)
            return fat_disk_error;
        file->buffered_sector = sector;
    }
    const uint32_t sector_size = file->fs->sector_size;
    const uint32_t offset = file->position % sector_size;
    step = std::min(sector_size - offset, count);
    std::memcpy(out, file->buffer + offset, step);
    return fat_ok;
}

} // namespace

int f_readdata(fat_file_s* file, void* destination, uint32_t count, uint32_t* bytes_read, int deleted)
{
    *bytes_read = 0;
    const int readable = check_readable(file);
    if (readable)
        return readable;
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t left = bytes_left(file, count); left > 0;) {
        uint64_t sector = 0;
        uint32_t step = 0;
        int result = sector_at_position(file, deleted, sector);
        if (result == fat_ok)
            result = at_sector_start(file) && left >= file->fs->sector_size
                         ? read_whole_sectors(file, sector, left, out, step)
                         : read_through_buffer(file, sector, left, out, step);
        if (result)
            return fail(file, result);
        file->position += step;
        out += step;
        *bytes_read += step;
        left -= step;
    }
    return fat_ok;
}
