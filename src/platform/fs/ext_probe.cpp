#include "platform/fs/linux_probes.h"

#include "platform/bytes/little_endian.h"

namespace platform::detail {

namespace {

constexpr uint64_t superblock_offset = 1024;
constexpr uint16_t ext_magic = 0xEF53;

// Feature bits that tell the three apart: a journal makes ext3; anything
// ext3 does not know (extents, 64-bit, flexible groups, checksums) ext4.
constexpr uint32_t compat_has_journal = 0x0004;
constexpr uint32_t incompat_journal_device = 0x0008;
constexpr uint32_t incompat_64bit = 0x0080;
constexpr uint32_t ext3_incompat = 0x0002 | 0x0004 | 0x0010; // file type, recovery, meta groups
constexpr uint32_t ext3_ro_compat = 0x0001 | 0x0002 | 0x0004; // sparse groups, large files, B-tree dirs

} // namespace

bool probe_ext(const volume_reader& volume, const uint8_t*, fs_info& info)
{
    uint8_t sb[1024];
    if (!volume.read(superblock_offset, sb, sizeof sb) || le16(sb + 56) != ext_magic)
        return false;
    const uint32_t log_block = le32(sb + 24);
    const uint32_t incompat = le32(sb + 96);
    if (log_block > 6 || (incompat & incompat_journal_device))
        return false;
    const uint64_t block_bytes = uint64_t(1024) << log_block;
    const bool wide = incompat & incompat_64bit;
    const uint64_t blocks = le32(sb + 4) | (wide ? uint64_t(le32(sb + 0x150)) << 32 : 0);
    const uint64_t free_blocks = le32(sb + 12) | (wide ? uint64_t(le32(sb + 0x158)) << 32 : 0);
    if (blocks == 0 || free_blocks > blocks || blocks > volume.volume_bytes() / block_bytes + 1)
        return false;
    const bool ext4 = (incompat & ~ext3_incompat) || (le32(sb + 100) & ~ext3_ro_compat);
    info.file_system = ext4 ? "ext4" : le32(sb + 92) & compat_has_journal ? "ext3" : "ext2";
    info.label = fixed_text(sb + 120, 16);
    info.serial = serial_text(sb + 104, 16);
    info.total_bytes = blocks * block_bytes;
    info.free_bytes = free_blocks * block_bytes;
    return true;
}

} // namespace platform::detail
