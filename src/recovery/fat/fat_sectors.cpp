/*
 * Gives the volume layer its sector access. Reads are placed by the boot sector's offset. Two
 * one-sector caches are kept, the directory window and the FAT window, both filled through
 * load_sector. The file also decodes FAT entries, searches for free clusters and maps clusters to
 * sectors. A FAT or directory sector that fails once is kept in fs->unreadable and fails at once
 * afterwards, without another read.
 */
#include "recovery/fat/fat_internal.h"

#include "platform/fs/fat_entry.h"
#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace {

// Brings `sector` into `buffer`, which holds `held`. A sector that fails is
// remembered and not asked for again in this mount.
int load_sector(fat_fs_s* fs, uint64_t sector, uint8_t* buffer, uint64_t& held)
{
    // A sector already held costs no read.
    if (sector == held)
        return fat_ok;
    if (fs->unreadable.count(sector))
        return fat_disk_error;
    if (!read_sectors(fs, sector, buffer, 1)) {
        fs->unreadable.insert(sector);
        held = fat_no_sector; // a failed read may have left part of its bytes
        return fat_disk_error;
    }
    held = sector;
    return fat_ok;
}

int fat_bits(const fat_fs_s* fs)
{
    return fs->fat_type == fat12 ? 12 : fs->fat_type == fat16 ? 16 : 32;
}

} // namespace

int validate_object(const fat_fs_s* fs, uint32_t mount_id)
{
    if (!fs || fs->fat_type == fat_none || fs->mount_id != mount_id)
        return fat_invalid_object;
    return fat_ok;
}

bool read_sectors(const fat_fs_s* fs, uint64_t sector, void* destination, uint32_t count)
{
    // Byte address is offset plus sector times size; offset 1048576, sector 3, 512-byte sectors
    // gives 1050112.
    return fs->source->read(fs->offset + sector * fs->sector_size, destination,
                            size_t(count) * fs->sector_size);
}

bool source_holds(const fat_fs_s* fs, uint64_t sector)
{
    // True when the sector's first byte lies before the source's end.
    return fs->offset + sector * fs->sector_size < fs->source->size();
}

int move_window(fat_fs_s* fs, uint64_t sector)
{
    return load_sector(fs, sector, fs->window, fs->window_sector);
}

uint32_t next_cluster(fat_fs_s* fs, uint32_t cluster)
{
    // The value 1 lies below every valid cluster number, so callers see the range error apart from
    // any real link.
    if (cluster < 2 || cluster >= fs->fat_entries)
        return 1;
    const int bits = fat_bits(fs);
    const uint64_t offset = platform::fat_entry_offset(bits, cluster);
    const uint64_t sector = fs->fat_start + offset / fs->sector_size;
    const uint32_t in_sector = uint32_t(offset % fs->sector_size);
    if (load_sector(fs, sector, fs->fat_window, fs->fat_window_sector))
        return cluster_read_failed;
    uint8_t bytes[4];
    const unsigned length = platform::fat_entry_bytes(bits);
    // here is shorter than length only when the entry runs past the sector's end, e.g. a two-byte
    // FAT12 entry at byte 511 of a 512-byte sector gives here 1.
    const unsigned here = std::min(length, fs->sector_size - in_sector);
    std::memcpy(bytes, fs->fat_window + in_sector, here);
    if (here < length) {
        // A FAT12 entry across two sectors.
        if (load_sector(fs, sector + 1, fs->fat_window, fs->fat_window_sector))
            return cluster_read_failed;
        // The following sector now sits in fat_window, replacing the first.
        std::memcpy(bytes + here, fs->fat_window, length - here);
    }
    return platform::fat_entry_value(bits, bytes, cluster);
}

int first_free_cluster(fat_fs_s* fs, uint32_t cluster, uint32_t& found)
{
    // The scan stops at the first entry equal to 0; from 100, if 100 is linked and 101 is 0, found
    // is 101.
    for (; cluster >= 2 && cluster < fs->fat_entries; ++cluster) {
        const uint32_t entry = next_cluster(fs, cluster);
        if (entry == cluster_read_failed)
            return fat_disk_error;
        if (entry == 0) {
            found = cluster;
            return fat_ok;
        }
    }
    // Reached when the scan starts below 2 or runs to fat_entries without finding a free entry.
    return fat_internal_error;
}

int f_cluster_free(fat_fs_s* fs, uint32_t cluster, bool* free)
{
    const int valid = validate_object(fs, fs ? fs->mount_id : 0);
    if (valid)
        return valid;
    if (cluster < 2 || cluster >= fs->fat_entries)
        return fat_internal_error;
    // *free is written only when the FAT entry was read.
    const uint32_t entry = next_cluster(fs, cluster);
    if (entry == cluster_read_failed)
        return fat_disk_error;
    *free = entry == 0;
    return fat_ok;
}

uint64_t cluster_to_sector(const fat_fs_s* fs, uint32_t cluster)
{
    // Unsigned wrap refuses clusters 0 and 1 too: 1 - 2 is 0xFFFFFFFF, which is not below
    // fat_entries - 2.
    if (cluster - 2 >= fs->fat_entries - 2)
        return 0;
    // Cluster 5 with 4 sectors per cluster and data_start 600 maps to sector 612.
    return uint64_t(cluster - 2) * fs->sectors_per_cluster + fs->data_start;
}

uint32_t entry_cluster(const fat_fs_s* fs, const uint8_t* entry)
{
    uint32_t cluster = platform::le16(entry + 26);
    // On FAT32 the high word at byte 20 joins the low word at byte 26; on FAT12/16 it is ignored.
    if (fs->fat_type == fat32)
        cluster |= uint32_t(platform::le16(entry + 20)) << 16;
    return cluster;
}
