// Entries of a FAT12, FAT16 or FAT32 allocation table: where each lies and
// what it says. Both the probe and the FAT driver decode them here.
#pragma once

#include "platform/bytes/little_endian.h"

#include <cstdint>

namespace platform {

// Byte offset of `cluster`'s entry from the start of the FAT. FAT12 packs
// two entries in three bytes.
inline uint64_t fat_entry_offset(int bits, uint32_t cluster)
{
    return bits == 12 ? uint64_t(cluster) + cluster / 2 : uint64_t(cluster) * (unsigned(bits) / 8);
}

// Bytes to read from that offset for one entry: a FAT12 entry shares a byte
// with its neighbour, so two.
inline unsigned fat_entry_bytes(int bits)
{
    return bits == 32 ? 4 : 2;
}

// The value of `cluster`'s entry, whose bytes begin at `bytes`; the top four
// bits of a FAT32 entry are not part of it.
inline uint32_t fat_entry_value(int bits, const uint8_t* bytes, uint32_t cluster)
{
    switch (bits) {
    case 12: {
        const uint32_t v = le16(bytes);
        return cluster & 1 ? v >> 4 : v & 0xFFF;
    }
    case 16:
        return le16(bytes);
    default:
        return le32(bytes) & 0x0FFFFFFF;
    }
}

} // namespace platform
