/*
 * Reads the XFS superblock at the start of `group` and checks its geometry, then reads the AGF in
 * the next sector and turns the group number it holds into a byte offset. The result is trusted
 * only when the AGF's length matches the size the superblock implies for that group.
 */
#include "partition/xfs_group.h"

#include "platform/bytes/big_endian.h"

#include <algorithm>
#include <array>
#include <cstring>

std::optional<uint64_t> xfs_group_offset(platform::byte_source& group)
{
    std::array<uint8_t, 512> sb{};
    if (!group.read(0, sb.data(), sb.size()) || std::memcmp(sb.data(), "XFSB", 4) != 0)
        return std::nullopt;
    const uint32_t block_bytes = platform::be32(&sb[4]);
    const uint64_t blocks = platform::be64(&sb[8]);
    const uint32_t group_blocks = platform::be32(&sb[84]);
    const uint32_t groups = platform::be32(&sb[88]);
    const uint16_t sector = platform::be16(&sb[102]);
    // The block size must be a power of two from 512 to 65536, and the sector a power of two from
    // 512 up to the block. The last test keeps blocks times block_bytes from overflowing.
    if (block_bytes < 512 || block_bytes > 65536 || (block_bytes & (block_bytes - 1)) || sector < 512 ||
        sector > block_bytes || (sector & (sector - 1)) || group_blocks == 0 || groups == 0 ||
        blocks > UINT64_MAX / block_bytes)
        return std::nullopt;
    // All groups but the last are whole.
    const uint64_t whole = uint64_t(groups - 1) * group_blocks;
    // The last group holds between 1 and group_blocks blocks: with 4 groups of 1000 blocks, the
    // total must be 3001 to 4000.
    if (blocks <= whole || blocks - whole > group_blocks)
        return std::nullopt;

    std::array<uint8_t, 16> agf{};
    if (!group.read(sector, agf.data(), agf.size()) || std::memcmp(agf.data(), "XAGF", 4) != 0)
        return std::nullopt;
    const uint32_t number = platform::be32(&agf[8]);
    const uint32_t length = platform::be32(&agf[12]);
    if (number >= groups)
        return std::nullopt;
    const uint64_t first_block = uint64_t(number) * group_blocks;
    // With 3500 blocks in groups of 1000, group 3 starts at block 3000 and must be 500 long.
    if (length != std::min<uint64_t>(group_blocks, blocks - first_block))
        return std::nullopt;
    return first_block * block_bytes;
}
