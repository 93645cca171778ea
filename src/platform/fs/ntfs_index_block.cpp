/*
 * Recognizes NTFS index blocks by their "INDX" signature and fixup count, undoes their fixups in
 * place, and lists the entries whose value parses as a $FILE_NAME. read_ntfs_index_block accepts a
 * block only when ntfs_index_block_size of its first sector equals the span's length.
 */
#include "platform/fs/ntfs_index_block.h"

#include "platform/bytes/little_endian.h"
#include "platform/fs/ntfs_record.h"

#include <cstring>

namespace platform {

namespace {

constexpr size_t stride = 512;
constexpr size_t node_header = 0x18; // where the entries' offsets count from
constexpr size_t entry_header = 0x10;
constexpr uint32_t last_entry = 0x02;

} // namespace

size_t ntfs_index_block_size(const uint8_t* sector)
{
    if (std::memcmp(sector, "INDX", 4) != 0)
        return 0;
    const size_t count = le16(sector + 0x06);
    // The fixup count holds one slot per 512-byte stride plus the sequence number itself: a count
    // of 9 gives (9 - 1) * 512 = 4096; only powers of two from 1 KiB to 64 KiB pass.
    const size_t size = count > 1 ? (count - 1) * stride : 0;
    return size >= 1024 && size <= 64 * 1024 && (size & (size - 1)) == 0 ? size : 0;
}

std::optional<std::vector<ntfs_index_entry>> read_ntfs_index_block(std::span<uint8_t> block)
{
    if (block.size() < stride || ntfs_index_block_size(block.data()) != block.size() || !undo_ntfs_fixups(block))
        return std::nullopt;
    const uint8_t* b = block.data();
    // Entry offsets in the node header count from node_header, not from the block's start.
    const size_t first = node_header + le32(b + node_header);
    // Clipped to the block so a bogus size can't send the walk past it.
    const size_t end = std::min<uint64_t>(node_header + uint64_t(le32(b + node_header + 4)), block.size());
    std::vector<ntfs_index_entry> entries;
    for (size_t at = first; at + entry_header <= end;) {
        const size_t length = le16(b + at + 8);
        const size_t value_length = le16(b + at + 10);
        const uint32_t flags = le32(b + at + 12);
        if (flags & last_entry || length < entry_header || at + length > end ||
            entry_header + value_length > length)
            break;
        // An entry whose value isn't a valid $FILE_NAME is left out, but the walk still moves past
        // it by its length.
        if (const std::optional<ntfs_file_name> name =
                parse_ntfs_file_name(block.subspan(at + entry_header, value_length)))
            entries.push_back({ntfs_reference_record(le64(b + at)), at, *name});
        at += length;
    }
    return entries;
}

} // namespace platform
