#include "recovery/fat/fat_internal.h"

#include "platform/fs/fat_boot_record.h"
#include "platform/bytes/little_endian.h"

#include <cstring>
#include <optional>

namespace {

constexpr unsigned boot_sector_bytes = 512;

// A boot sector that names itself FAT, in either the FAT12/16 or the FAT32 place.
bool names_fat(const uint8_t* boot)
{
    return platform::le16(boot + 510) == 0xAA55 &&
           (std::memcmp(boot + 54, "FAT", 3) == 0 || std::memcmp(boot + 82, "FAT", 3) == 0);
}

// Fills the geometry from the boot record. The BPB's own consistency allows
// sectors of 512, 1024, 2048 or 4096 bytes; beyond it the driver reads only
// one or two FATs, a root directory of whole sectors and FATs long enough for
// their clusters.
int read_boot_record(fat_fs_s* fs, const uint8_t* boot)
{
    const std::optional<platform::fat_boot_record> b = platform::parse_fat_boot_record(boot);
    if (!b || b->fat_count > 2 ||
        b->root_entries % (b->bytes_per_sector / dir_entry_size))
        return fat_no_filesystem;

    const uint8_t type = b->fat_bits == 12 ? fat12 : b->fat_bits == 16 ? fat16 : fat32;
    const uint64_t entries = b->cluster_count + 2;
    uint64_t bytes_needed;
    if (type == fat32) {
        if (b->root_entries)
            return fat_no_filesystem;
        fs->root_cluster = b->root_cluster;
        bytes_needed = entries * 4;
    } else {
        if (!b->root_entries)
            return fat_no_filesystem;
        fs->root_start = b->root_sector;
        bytes_needed = type == fat16 ? entries * 2 : entries * 3 / 2 + (entries & 1);
    }
    if (b->fat_sectors < (bytes_needed + b->bytes_per_sector - 1) / b->bytes_per_sector)
        return fat_no_filesystem;

    fs->sector_size = b->bytes_per_sector;
    fs->sectors_per_cluster = uint8_t(b->sectors_per_cluster);
    fs->fat_count = uint8_t(b->fat_count);
    fs->root_entries = uint16_t(b->root_entries);
    fs->fat_entries = uint32_t(entries);
    fs->fat_size = b->fat_sectors;
    fs->fat_start = b->reserved_sectors;
    fs->data_start = b->data_sector;
    fs->fat_type = type;
    return fat_ok;
}

} // namespace

int f_mount(fat_fs_s* fs, platform::byte_source& source, uint64_t offset)
{
    fs->fat_type = fat_none;
    ++fs->mount_id;
    fs->source = &source;
    fs->offset = offset;
    fs->window_sector = fat_no_sector;
    fs->fat_window_sector = fat_no_sector;
    fs->unreadable.clear();
    fs->continued.clear();
    fs->far_tests_left = 1 << 20;
    uint8_t boot[boot_sector_bytes];
    if (!source.read(offset, boot, sizeof boot))
        return fat_disk_error;
    if (!names_fat(boot))
        return fat_no_filesystem;
    return read_boot_record(fs, boot);
}
