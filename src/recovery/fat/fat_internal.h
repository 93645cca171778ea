// What the volume layer's files share: sector and cluster arithmetic, the
// window, and the steps of directory reading.
#pragma once

#include "recovery/fat/fat_volume.h"

#include <cstdint>

// Directory entry layout.
constexpr unsigned dir_entry_size = 32;
constexpr uint8_t deleted_mark = 0xE5;
constexpr uint8_t long_name_last = 0x40;
constexpr uint16_t no_long_name = 0xFFFF;
constexpr unsigned long_name_capacity = 256; // 255 units and a NUL
// A long-name part holds thirteen UTF-16 units, at these offsets.
constexpr unsigned long_name_part_units = 13;
constexpr unsigned long_name_offsets[long_name_part_units] = {1,  3,  5,  7,  9,  14, 16,
                                                              18, 20, 22, 24, 28, 30};

// The units of a long-name part before its NUL, `length` of them; false when
// anything but 0xFFFF pads the part after the NUL.
bool read_long_name_part(const uint8_t* entry, char16_t* units, unsigned& length);

// The checksum a long name carries of its short entry's 11 name bytes.
uint8_t short_name_checksum(const uint8_t* name);

// fat_invalid_object or fat_ok for an object made under `mount_id`.
int validate_object(const fat_fs_s* fs, uint32_t mount_id);

// Directory entries in a sector of the volume.
inline unsigned entries_per_sector(const fat_fs_s* fs)
{
    return fs->sector_size / dir_entry_size;
}
// Reads `count` sectors from `sector` on; false when any cannot be read.
bool read_sectors(const fat_fs_s* fs, uint64_t sector, void* destination, uint32_t count);
// The source reaches past `sector`: a read of it that fails met a bad
// sector, not the source's end.
bool source_holds(const fat_fs_s* fs, uint64_t sector);

// Brings `sector` into the window.
int move_window(fat_fs_s* fs, uint64_t sector);
// The FAT entry of `cluster`: 1 when the cluster is out of range,
// 0xFFFFFFFF on a read failure.
uint32_t next_cluster(fat_fs_s* fs, uint32_t cluster);
constexpr uint32_t cluster_read_failed = 0xFFFFFFFF;
// The first cluster from `cluster` on that the FAT marks free, into `found`;
// fat_internal_error when the volume ends first.
int first_free_cluster(fat_fs_s* fs, uint32_t cluster, uint32_t& found);
// First sector of `cluster`; 0 when the cluster is out of range.
uint64_t cluster_to_sector(const fat_fs_s* fs, uint32_t cluster);
// Start cluster of a directory entry.
uint32_t entry_cluster(const fat_fs_s* fs, const uint8_t* entry);

int dir_rewind(fat_dir_s* dir);
int dir_advance(fat_dir_s* dir);
// Positions `dir` on the next short-name entry, live or deleted, with its
// long name assembled in dir->long_name when it has one.
int dir_read_entry(fat_dir_s* dir);
