#include "partition/boot_sector_checks.h"
#include "platform/bytes/little_endian.h"

#include <cstring>

namespace {

bool ends_in_55aa(const uint8_t* sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

// A FAT's first entry: the media byte, its other 28-bit places all ones.
bool begins_fat(const uint8_t* sector, uint8_t media)
{
    return (platform::le32(sector) & 0x0FFFFFFF) == (0x0FFFFF00u | media);
}

// exFAT counts in sectors of its own size; a count that does not fit 64 bits
// of 512-byte sectors names no extent (0).
boot_sector_hit exfat_hit(size_t index, const uint8_t* sector)
{
    const unsigned shift = sector[0x6C] - 9u;
    const uint64_t length = platform::le64(sector + 0x48);
    const uint64_t count = length > (UINT64_MAX >> shift) ? 0 : length << shift;
    // Its backup boot region begins at its sector 12; the partition offset
    // field plays the hidden-sectors field's part.
    const uint64_t offset = platform::le64(sector + 0x40);
    const uint32_t hidden = offset > (UINT32_MAX >> shift) ? 0 : uint32_t(offset << shift);
    return boot_sector_hit{index, "exFAT", 7, count, uint64_t(12) << shift, hidden};
}

// Where each Linux file system or container leaves a mark a sector can be
// tested for: the sector holding it, counted from the volume's start.
std::optional<boot_sector_hit> linux_mark(size_t index, const uint8_t* sector)
{
    const auto hit = [index](const char* family, uint32_t offset) {
        boot_sector_hit h{index, family};
        h.linux_mark = true;
        h.mark_offset = offset;
        return h;
    };
    // ext's backup superblocks name their group and btrfs mirrors their own
    // place: only a primary tells where its volume starts. XFS's copies do
    // too, through the AGF after them, which the search reads.
    if (platform::le16(sector + 56) == 0xEF53 && platform::le32(sector + 24) <= 6 && platform::le16(sector + 90) == 0)
        return hit("ext", 2); // the superblock at byte 1024
    if (std::memcmp(sector, "XFSB", 4) == 0)
        return hit("XFS", 0);
    if (std::memcmp(sector, "LABELONE", 8) == 0 && platform::le64(sector + 8) < 4 &&
        std::memcmp(sector + 24, "LVM2 001", 8) == 0)
        return hit("LVM2", uint32_t(platform::le64(sector + 8)));
    if (std::memcmp(sector + 0x40, "_BHRfS_M", 8) == 0 && platform::le64(sector + 0x30) == 0x10000)
        return hit("btrfs", 128); // the superblock at 64 KiB
    if (std::memcmp(sector + 502, "SWAPSPACE2", 10) == 0)
        return hit("swap", 7); // the end of the first 4 KiB page
    // A LUKS2 header's second copy has a magic of its own.
    if (std::memcmp(sector, "LUKS\xBA\xBE", 6) == 0 && (sector[6] == 0 && (sector[7] == 1 || sector[7] == 2)))
        return hit("LUKS", 0);
    return std::nullopt;
}

// 512-byte sectors in one of the volume's own, as its boot sector gives
// them (bytes per sector at 0x0B): 8 on a disk of 4096-byte sectors.
uint32_t bpb_sectors(const uint8_t* sector)
{
    const uint16_t bytes = platform::le16(sector + 0x0B);
    const bool sound = bytes >= sector_bytes && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
    return sound ? bytes / sector_bytes : 1;
}

} // namespace

bool is_ntfs_boot_sector(const uint8_t* sector)
{
    return ends_in_55aa(sector) && std::memcmp(sector + 3, "NTFS    ", 8) == 0;
}

bool is_fat32_boot_sector(const uint8_t* sector)
{
    return ends_in_55aa(sector) && ends_in_55aa(sector + sector_bytes) &&
           (std::memcmp(sector + 3, "MSWIN", 5) == 0 || std::memcmp(sector + 3, "MSDOS", 5) == 0);
}

bool is_exfat_boot_sector(const uint8_t* sector)
{
    return ends_in_55aa(sector) && std::memcmp(sector + 3, "EXFAT   ", 8) == 0 && sector[0x6C] >= 9 &&
           sector[0x6C] <= 12;
}

std::optional<boot_sector_hit> find_boot_sector(const uint8_t* buffer, size_t testable)
{
    // Only a passing sector is read beyond its signature: most sectors then
    // cost one cache line.
    for (size_t j = 0; j < testable; ++j) {
        const uint8_t* sector = buffer + j * sector_bytes;
        // The NTFS total-sectors field leaves out the backup boot sector at the end.
        if (is_ntfs_boot_sector(sector)) {
            const uint64_t per = bpb_sectors(sector);
            const uint64_t total = platform::le64(sector + 0x28);
            if (total >= UINT64_MAX / 8 - 1)
                return boot_sector_hit{j, "NTFS", 7, 0, 0, 0};
            return boot_sector_hit{j, "NTFS", 7, (total + 1) * per, total * per,
                                   platform::le32(sector + 0x1C) * per};
        }
        if (is_fat32_boot_sector(sector)) {
            const uint32_t per = bpb_sectors(sector);
            return boot_sector_hit{j, "FAT32", 12, uint64_t(platform::le32(sector + 0x20)) * per,
                                   uint64_t(platform::le16(sector + 0x32)) * per,
                                   uint64_t(platform::le32(sector + 0x1C)) * per, platform::le16(sector + 0x0E) * per,
                                   sector[0x15]};
        }
        if (is_exfat_boot_sector(sector))
            return exfat_hit(j, sector);
        if (const std::optional<boot_sector_hit> hit = linux_mark(j, sector))
            return hit;
    }
    return std::nullopt;
}

uint64_t volume_start(const boot_sector_hit& hit, uint64_t position, const sector_reader& read)
{
    // A backup lies inside its volume: the search then resumes past it, never
    // back before it.
    const uint64_t offset = hit.backup_offset;
    if (offset == 0 || offset >= hit.count || offset > position || hit.hidden_sectors == position)
        return position;
    const uint64_t start = position - offset;
    if (hit.hidden_sectors == start)
        return start;
    // The FAT follows the reserved sectors that hold the backup: behind a
    // backup it lies `offset` sectors nearer than behind a primary.
    if (offset >= hit.fat_offset)
        return position;
    const uint8_t* fat = read(start + hit.fat_offset);
    return fat && begins_fat(fat, hit.media) ? start : position;
}
