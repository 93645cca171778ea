// Read-only FAT12/16/32 volume layer for recovery: directory reads return
// deleted entries too, and a deleted file, whose chain is cleared, can be read
// over the free clusters from its start cluster on. A volume is mounted from
// a byte source and the offset of its boot sector there; every object carries
// its own state, so volumes may be read at once from several threads.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <map>
#include <set>

// Sectors of 512, 1024, 2048 or 4096 bytes, as the boot record says.
constexpr uint32_t fat_max_sector_size = 4096;

// Results of the volume layer.
enum : int {
    fat_ok = 0,
    fat_disk_error = 1,      // a sector read failed
    fat_internal_error = 2,  // cluster out of range, broken chain, file in error
    fat_no_entry = 4,        // end of the directory, or a name not found
    fat_no_path = 5,
    fat_invalid_name = 6,
    fat_not_open = 7,        // file object not open for reading
    fat_invalid_object = 9,  // not mounted, or made under an earlier mount
    fat_no_filesystem = 13,  // no FAT at the boot sector's offset
    fat_no_memory = 17,      // the long-name working buffer could not be had
};

enum : uint8_t {
    fat_none = 0,
    fat12 = 1,
    fat16 = 2,
    fat32 = 3,
};

// Attribute bits of a directory entry; fat_attr_deleted is added by f_readdir.
enum : uint8_t {
    fat_attr_read_only = 0x01,
    fat_attr_hidden = 0x02,
    fat_attr_system = 0x04,
    fat_attr_volume_label = 0x08,
    fat_attr_directory = 0x10,
    fat_attr_archive = 0x20,
    fat_attr_deleted = 0x40,
    fat_attr_long_name = 0x0F,
};

// Flags of a file object.
enum : uint8_t {
    fat_file_read = 0x01,
    fat_file_error = 0x80,
};

// Sector numbers count from the boot sector.
constexpr uint64_t fat_no_sector = UINT64_MAX;

struct fat_fs_s {
    platform::byte_source* source = nullptr;
    uint64_t offset = 0;       // of the boot sector in the source
    uint32_t sector_size = 0;
    uint8_t fat_type = fat_none;
    uint8_t sectors_per_cluster = 0;
    uint8_t fat_count = 0;
    uint32_t mount_id = 0;     // counts the mounts of this object
    uint16_t root_entries = 0; // 0 on FAT32
    uint32_t fat_entries = 0;  // clusters + 2
    uint32_t fat_size = 0;     // sectors per FAT
    uint32_t root_cluster = 0; // FAT32
    uint64_t fat_start = 0;
    uint64_t root_start = 0;   // FAT12/16: the fixed root directory's sector
    uint64_t data_start = 0;   // sector of cluster 2
    // The directory sector being read, and apart from it the FAT sector
    // last read, so following a chain does not evict the directory.
    uint64_t window_sector = fat_no_sector;
    uint8_t window[fat_max_sector_size] = {};
    uint64_t fat_window_sector = fat_no_sector;
    uint8_t fat_window[fat_max_sector_size] = {};
    // FAT and directory sectors the source could not give since the mount:
    // each is asked for once, however often the walk comes back to it.
    std::set<uint64_t> unreadable;
    // Clusters deleted directories went on in, each with the first cluster
    // of the directory that took it: no other one takes it again.
    std::map<uint32_t, uint32_t> continued;
    // Clusters the far look for where a deleted directory went on may still
    // test since the mount: a volume of many deleted directories whose next
    // clusters are gone costs no more than this.
    uint32_t far_tests_left = 0;
};

struct fat_dir_s {
    fat_fs_s* fs = nullptr;
    uint32_t mount_id = 0;
    uint16_t index = 0;
    uint32_t start_cluster = 0;   // 0 = the FAT12/16 root directory
    uint32_t current_cluster = 0; // 0 in the static root directory
    uint64_t current_sector = 0;  // 0 = end of the directory reached
    const uint8_t* entry = nullptr;
    uint8_t* short_name = nullptr;  // during a call: 11 name bytes and a flag byte
    char16_t* long_name = nullptr;  // during a call: where a long name is assembled
    uint16_t long_name_index = 0xFFFF; // 0xFFFF = the current entry has no long name
    uint16_t deleted = 0;
    // A deleted directory: the FAT no longer holds its chain. A directory
    // grows as files are written into it, so its next cluster is the one
    // right after its current one, or one a little past the data of the
    // files its current cluster lists, next to the data of the first file
    // it lists itself; either must be free and hold directory entries that
    // do not begin another directory.
    bool chain_cleared = false;
    uint32_t listed_end = 0; // the cluster after the data of those files
    // A failure met while stepping past the entry just returned; handed out
    // by the next read, so that entry is not lost.
    uint8_t pending_result = 0;
    // Brent's cycle check on the directory's chain: a cluster met again ends it.
    uint32_t cycle_mark = 0;
    uint16_t cycle_steps = 0;
    uint16_t cycle_span = 1;
};

struct fat_file_s {
    fat_fs_s* fs = nullptr;
    uint32_t mount_id = 0;
    uint8_t flags = 0;
    uint32_t position = 0;
    uint32_t size = 0;
    uint32_t start_cluster = 0;
    uint32_t current_cluster = 0;
    uint64_t buffered_sector = fat_no_sector;
    uint8_t buffer[fat_max_sector_size] = {};
    // Sectors that failed inside the source, read as zeros.
    uint32_t unreadable_sectors = 0;
};

struct fat_info_s {
    uint32_t size = 0;
    uint32_t start_cluster = 0;
    uint16_t write_date = 0;
    uint16_t write_time = 0;
    uint16_t creation_date = 0;
    uint16_t creation_time = 0;
    uint16_t access_date = 0;
    uint8_t attributes = 0;
    char16_t short_name[13] = {}; // empty at the end of the directory
    char16_t* long_name = nullptr; // caller's buffer; empty when there is none
    uint32_t long_name_size = 0;   // its capacity in characters
};

// Mounts the FAT whose boot sector lies at `offset` in `source`; objects
// made under an earlier mount of `fs` are refused from now on. The source
// must outlive the mount.
int f_mount(fat_fs_s* fs, platform::byte_source& source, uint64_t offset);
// Opens the directory `path` names on the mounted `fs` ("" or "/" = root).
int f_opendir(fat_dir_s* dir, fat_fs_s* fs, const char16_t* path);
// Fills `info` with the next entry, deleted ones included, and advances; at
// the end the short name is empty. Without `info`, rewinds the directory.
int f_readdir(fat_dir_s* dir, fat_info_s* info);
// Reads up to `count` bytes from the file's position, never past its size.
// A file read along its chain follows the FAT. A `deleted` file's chain is
// cleared: its clusters are those the FAT marks free from its start cluster
// on, the ones live files hold now skipped. A sector that fails inside the
// source (below its size) reads as zeros and is counted in the file's
// unreadable_sectors; past its end the read fails.
int f_readdata(fat_file_s* file, void* destination, uint32_t count, uint32_t* bytes_read,
               int deleted);
// Whether the FAT of the volume `fs` has mounted marks `cluster` free.
int f_cluster_free(fat_fs_s* fs, uint32_t cluster, bool* free);
