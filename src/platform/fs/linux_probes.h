// The file systems and containers Linux disks hold beside NTFS and FAT: each
// known by its own superblock or label, which gives its size and its label.
// They are named, not read: no engine lists their files.
#pragma once

#include "platform/fs/probe_reading.h"

namespace platform::detail {

bool probe_ext(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);   // ext2, ext3, ext4
bool probe_btrfs(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);
bool probe_xfs(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);
bool probe_swap(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);
bool probe_lvm2(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);  // a physical volume
bool probe_luks(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info);

} // namespace platform::detail
