// The boot-sector checks of the partition search and the hit they make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

constexpr uint32_t sector_bytes = 512;

// 512 bytes: 55 AA at 510 and "NTFS    " at 3.
bool is_ntfs_boot_sector(const uint8_t* sector);
// 1024 bytes: 55 AA at 510 and 1022, and "MSWIN" or "MSDOS" at 3.
bool is_fat32_boot_sector(const uint8_t* sector);
// 512 bytes: 55 AA at 510, "EXFAT   " at 3 and a sector size of 512 to 4096
// bytes (its power of two at 0x6C).
bool is_exfat_boot_sector(const uint8_t* sector);

struct boot_sector_hit {
    size_t index = 0;    // sector within the tested buffer
    const char* file_system = ""; // a Linux hit's family: its superblock names it ("ext", "btrfs", ...)
    int32_t type = 0;
    uint64_t count = 0;  // sectors of the partition, as the boot sector says; may be 0
    // Where the volume keeps its backup boot sector, in sectors from its start
    // (FAT32: the backup-sector field; NTFS: the total-sectors field, its last
    // sector), and the volume's start as its hidden-sectors field says.
    uint64_t backup_offset = 0;
    uint64_t hidden_sectors = 0;
    // FAT32: where its first FAT begins, in sectors from the volume's start
    // (its reserved sectors, the backup among them), and the media byte the
    // FAT's first entry repeats; 0 on NTFS.
    uint32_t fat_offset = 0;
    uint8_t media = 0;
    // A Linux file system or container: its mark lies this many sectors after
    // the volume's start, and its own superblock, read from that start, tells
    // the rest (the count is 0 until then).
    bool linux_mark = false;
    uint32_t mark_offset = 0;
};

// One sector of the disk, or null when it cannot be read.
using sector_reader = std::function<const uint8_t*(uint64_t sector)>;

// The first of sectors 0 .. testable-1 of `buffer` that passes a test, NTFS
// first, then FAT32, exFAT, and the marks of ext2/3/4, btrfs, XFS, Linux swap
// and LVM2 physical volumes. The buffer holds at least testable + 1 sectors,
// for the FAT32 look-ahead.
std::optional<boot_sector_hit> find_boot_sector(const uint8_t* buffer, size_t testable);

// The first sector of the volume of a hit at sector `position`: `position`,
// or, when the hit is a backup boot sector whose primary was lost, the start
// that lies backup_offset sectors before it, inside a volume that reaches
// past it. Its hidden-sectors field confirms that start; where it names
// neither place (0 on a volume formatted without its partition's offset), a
// FAT32's first FAT, read where it lies after that start, does.
uint64_t volume_start(const boot_sector_hit& hit, uint64_t position, const sector_reader& read);
