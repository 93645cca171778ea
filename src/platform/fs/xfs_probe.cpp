/*
 * Recognizes XFS by the "XFSB" magic in its first sector and takes block size, block counts, label
 * and UUID from that sector's big-endian fields, reading nothing else from the volume.
 */
#include "platform/fs/linux_probes.h"

#include "platform/bytes/big_endian.h"

#include <cstring>

namespace platform::detail {

bool probe_xfs(const volume_reader&, const uint8_t* boot_sector, fs_info& info)
{
    // The superblock is the volume's first sector, big-endian.
    const uint8_t* sb = boot_sector;
    if (std::memcmp(sb, "XFSB", 4) != 0)
        return false;
    const uint32_t block_bytes = be32(sb + 4);
    const uint64_t blocks = be64(sb + 8);
    const uint64_t free_blocks = be64(sb + 144);
    // The block size must be a power of two from 512 to 65536, and the count nonzero and small
    // enough that its bytes fit in 64 bits. Keeping free_blocks at or below blocks means
    // free_bytes can't overflow either.
    if (block_bytes < 512 || block_bytes > 65536 || (block_bytes & (block_bytes - 1)) || blocks == 0 ||
        free_blocks > blocks || blocks > UINT64_MAX / block_bytes)
        return false;
    info.label = fixed_text(sb + 108, 12);
    info.serial = serial_text(sb + 32, 16);
    info.total_bytes = blocks * block_bytes;
    info.free_bytes = free_blocks * block_bytes;
    return true;
}

} // namespace platform::detail
