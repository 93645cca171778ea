/*
 * Reads the first btrfs superblock, checks its magic and that used bytes do not exceed total
 * bytes, and fills label, fsid and sizes from it.
 */
#include "platform/fs/linux_probes.h"

#include "platform/bytes/little_endian.h"

#include <cstring>

namespace platform::detail {

bool probe_btrfs(const volume_reader& volume, const uint8_t*, fs_info& info)
{
    // The first superblock lies at 64 KiB.
    uint8_t sb[0x12B + 256];
    // The buffer ends where the 256-byte label at 0x12B does, so one read covers every field used.
    if (!volume.read(0x10000, sb, sizeof sb) || std::memcmp(sb + 0x40, "_BHRfS_M", 8) != 0)
        return false;
    const uint64_t total = le64(sb + 0x70);
    const uint64_t used = le64(sb + 0x78);
    if (total == 0 || used > total)
        return false;
    info.label = fixed_text(sb + 0x12B, 256);
    info.serial = serial_text(sb + 0x20, 16); // fsid
    info.total_bytes = total;
    info.free_bytes = total - used;
    return true;
}

} // namespace platform::detail
