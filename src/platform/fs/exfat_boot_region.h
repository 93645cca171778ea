// The boot region of an exFAT volume: where its FAT, its cluster heap and its
// root directory lie.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <optional>

namespace exfat {

struct geometry {
    uint32_t sector_bytes = 512;
    uint32_t cluster_bytes = 512;
    uint64_t fat_offset = 0;  // bytes from the volume's start, of the active FAT
    uint64_t heap_offset = 0; // bytes from the volume's start, of cluster 2
    uint32_t cluster_count = 0;
    uint32_t root_cluster = 0;
    bool from_backup = false; // the main boot region was damaged
    uint8_t percent_in_use = 0xFF; // as the boot sector states it; above 100 when it does not

    bool valid_cluster(uint32_t c) const { return c >= 2 && c - 2 < cluster_count; }
    uint64_t cluster_offset(uint32_t c) const { return heap_offset + uint64_t(c - 2) * cluster_bytes; }
};

// The checksum of a boot region's first eleven sectors, as its twelfth
// sector repeats it; the volume flags and the share in use are left out, as
// they change while the volume is in use.
uint32_t boot_checksum(const uint8_t* region, uint32_t sector_bytes);

// The main boot region, or the backup one (at sector 12) when the main one is
// damaged; nothing when neither is sound.
std::optional<geometry> read_boot_region(platform::byte_source& volume);

} // namespace exfat
