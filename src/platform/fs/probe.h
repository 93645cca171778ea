// Identifies the file system of a volume from its own structures.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {

struct fs_info {
    std::string file_system; // "NTFS", "FAT" (FAT12/16), "FAT32", "exFAT", "ext2", "ext3", "ext4",
                             // "btrfs", "XFS", "swap", "LVM2", "LUKS"
    std::string label;
    std::string serial; // its own serial number or UUID as stored, in hex; empty when it has none
    uint64_t total_bytes = 0;
    uint64_t free_bytes = 0;
};

// False when the volume holds no file system this probe knows. NTFS is also
// known by its backup boot sector when the first sector is damaged.
bool probe_file_system(byte_source& volume, fs_info& info);

// The stretches of the volume its own file system marks free, in order:
// the clusters a FAT marks free, or those of NTFS's $Bitmap with clear bits;
// neighbours joined. False when it holds neither or they cannot all be read.
bool free_runs(byte_source& volume, std::vector<byte_run>& runs);

} // namespace platform::detail
