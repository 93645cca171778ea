#include "partition/boot_sector_checks.h"
#include "platform/little_endian.h"

#include <cstring>

namespace {

bool ends_in_55aa(const uint8_t* sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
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

std::optional<boot_sector_hit> find_boot_sector(const uint8_t* buffer, size_t testable)
{
    // Only a passing sector is read beyond its signature: most sectors then
    // cost one cache line.
    for (size_t j = 0; j < testable; ++j) {
        const uint8_t* sector = buffer + j * sector_bytes;
        // The NTFS total-sectors field leaves out the backup boot sector at the end.
        if (is_ntfs_boot_sector(sector)) {
            const uint64_t total = platform::le64(sector + 0x28);
            return boot_sector_hit{j, "NTFS", 7, total + 1, total, platform::le32(sector + 0x1C)};
        }
        if (is_fat32_boot_sector(sector))
            return boot_sector_hit{j, "FAT32", 12, platform::le32(sector + 0x20),
                                   platform::le16(sector + 0x32), platform::le32(sector + 0x1C)};
    }
    return std::nullopt;
}

uint64_t volume_start(const boot_sector_hit& hit, uint64_t position)
{
    // A backup lies inside its volume: the search then resumes past it, never
    // back before it.
    const bool is_backup = hit.backup_offset != 0 && hit.backup_offset < hit.count &&
                           hit.backup_offset <= position &&
                           position - hit.backup_offset == hit.hidden_sectors;
    return is_backup ? position - hit.backup_offset : position;
}
