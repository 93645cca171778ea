#include "platform/fs/ntfs_boot_sector.h"

#include "platform/bytes/little_endian.h"

#include <cstring>

namespace platform {

namespace {

bool is_power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Up to 0x80 the byte counts sectors; above, it is a negative power of two
// (clusters over 64 KiB). 0 for a power beyond any cluster size.
uint64_t sectors_per_cluster(uint8_t code)
{
    if (code <= 0x80)
        return code;
    const int power = 256 - code;
    return power <= 31 ? uint64_t(1) << power : 0;
}

// A positive byte counts clusters; a negative one v means 2^-v bytes.
uint64_t bytes_per_record(int8_t code, uint64_t cluster_bytes)
{
    if (code > 0)
        return uint64_t(code) * cluster_bytes;
    if (code < 0 && code >= -31)
        return uint64_t(1) << -code;
    return 0;
}

} // namespace

std::optional<ntfs_boot_sector> parse_ntfs_boot_sector(const uint8_t* s)
{
    if (std::memcmp(s + 3, "NTFS    ", 8) != 0 || le16(s + 510) != 0xAA55)
        return std::nullopt;
    ntfs_boot_sector b;
    b.bytes_per_sector = le16(s + 0x0B);
    if (!is_power_of_two(b.bytes_per_sector) || b.bytes_per_sector < 256 || b.bytes_per_sector > 4096)
        return std::nullopt;
    b.sectors_per_cluster = sectors_per_cluster(s[0x0D]);
    b.cluster_bytes = b.sectors_per_cluster * b.bytes_per_sector;
    if (!is_power_of_two(b.cluster_bytes) || b.cluster_bytes > (uint64_t(1) << 31))
        return std::nullopt;
    const uint64_t record = bytes_per_record(int8_t(s[0x40]), b.cluster_bytes);
    if (!is_power_of_two(record) || record < 256 || record > 65536)
        return std::nullopt;
    b.record_bytes = uint32_t(record);
    b.total_sectors = le64(s + 0x28);
    b.total_clusters = b.total_sectors / b.sectors_per_cluster;
    b.mft_cluster = le64(s + 0x30);
    b.mft_mirror_cluster = le64(s + 0x38);
    if (b.total_clusters == 0)
        return std::nullopt;
    return b;
}

} // namespace platform
