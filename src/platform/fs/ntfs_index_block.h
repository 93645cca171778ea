// Index blocks of NTFS folders ("INDX" records of a folder's index
// allocation): each entry names a file or folder in the folder by its record
// number and a copy of its $FILE_NAME. They outlive the records they name
// where an MFT was partly written over.
#pragma once

#include "platform/fs/ntfs_attributes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

struct ntfs_index_entry {
    uint64_t record = 0;       // of the file or folder it names
    size_t offset = 0;         // of the entry in its block
    ntfs_file_name name;       // its bytes in the block
};

// The size of the index block that begins at the 512-byte `sector`, as
// its fixup count tells: 1 KiB to 64 KiB; 0 where none begins.
size_t ntfs_index_block_size(const uint8_t* sector);

// Undoes the fixups of a whole block in place and reads its entries, up to
// its last or its first malformed one; none when it is torn or no block.
std::optional<std::vector<ntfs_index_entry>> read_ntfs_index_block(std::span<uint8_t> block);

} // namespace platform
