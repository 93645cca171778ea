#include "recovery/fat/disk_layer.h"
#include "recovery/fat/fat_internal.h"

#include "platform/little_endian.h"

int validate_object(const fat_fs_s* fs, uint16_t mount_id)
{
    if (!fs || fs->fat_type == fat_none || fs->mount_id != mount_id)
        return fat_invalid_object;
    if (disk_status(fs->disk) & disk_not_ready)
        return fat_not_ready;
    return fat_ok;
}

int move_window(fat_fs_s* fs, uint32_t sector)
{
    if (sector == fs->window_sector || sector == 0)
        return fat_ok;
    if (fs->unreadable.count(sector))
        return fat_disk_error;
    const int read = disk_read_sectors(fs->disk, fs->window, sector, 1);
    if (read == disk_device_error)
        fs->unreadable.insert(sector);
    if (read != disk_done)
        return fat_disk_error;
    fs->window_sector = sector;
    return fat_ok;
}

uint32_t next_cluster(fat_fs_s* fs, uint32_t cluster)
{
    if (cluster < 2 || cluster >= fs->fat_entries)
        return 1;
    switch (fs->fat_type) {
    case fat12: {
        // 12-bit entries, packed; an entry may span two sectors.
        uint32_t offset = cluster + cluster / 2;
        if (move_window(fs, fs->fat_start + offset / fat_sector_size))
            return cluster_read_failed;
        const uint8_t low = fs->window[offset % fat_sector_size];
        ++offset;
        if (move_window(fs, fs->fat_start + offset / fat_sector_size))
            return cluster_read_failed;
        const unsigned word = low | fs->window[offset % fat_sector_size] << 8;
        return cluster & 1 ? word >> 4 : word & 0xFFF;
    }
    case fat16:
        if (move_window(fs, fs->fat_start + cluster / (fat_sector_size / 2)))
            return cluster_read_failed;
        return platform::le16(fs->window + cluster * 2 % fat_sector_size);
    default:
        if (move_window(fs, fs->fat_start + cluster / (fat_sector_size / 4)))
            return cluster_read_failed;
        return platform::le32(fs->window + cluster * 4 % fat_sector_size) & 0x0FFFFFFF;
    }
}

int first_free_cluster(fat_fs_s* fs, uint32_t cluster, uint32_t& found)
{
    for (; cluster >= 2 && cluster < fs->fat_entries; ++cluster) {
        const uint32_t entry = next_cluster(fs, cluster);
        if (entry == cluster_read_failed)
            return fat_disk_error;
        if (entry == 0) {
            found = cluster;
            return fat_ok;
        }
    }
    return fat_internal_error;
}

int f_cluster_free(fat_fs_s* fs, uint32_t cluster, bool* free)
{
    const int valid = validate_object(fs, fs ? fs->mount_id : 0);
    if (valid)
        return valid;
    if (cluster < 2 || cluster >= fs->fat_entries)
        return fat_internal_error;
    const uint32_t entry = next_cluster(fs, cluster);
    if (entry == cluster_read_failed)
        return fat_disk_error;
    *free = entry == 0;
    return fat_ok;
}

uint32_t cluster_to_sector(const fat_fs_s* fs, uint32_t cluster)
{
    if (cluster - 2 >= fs->fat_entries - 2)
        return 0;
    return (cluster - 2) * fs->sectors_per_cluster + fs->data_start;
}

uint32_t entry_cluster(const fat_fs_s* fs, const uint8_t* entry)
{
    uint32_t cluster = platform::le16(entry + 26);
    if (fs->fat_type == fat32)
        cluster |= uint32_t(platform::le16(entry + 20)) << 16;
    return cluster;
}
