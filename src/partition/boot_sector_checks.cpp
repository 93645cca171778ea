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
    for (size_t j = 0; j < testable; ++j) {
        const uint8_t* sector = buffer + j * sector_bytes;
        // The NTFS total-sectors field leaves out the backup boot sector at the end.
        if (is_ntfs_boot_sector(sector))
            return boot_sector_hit{j, "NTFS", 7, platform::le64(sector + 0x28) + 1};
        if (is_fat32_boot_sector(sector))
            return boot_sector_hit{j, "FAT32", 12, platform::le32(sector + 0x20)};
    }
    return std::nullopt;
}
