// One MFT record or folder index block of arbitrary bytes and length, as a
// reader finds one anywhere on a disk: its header, attributes, name, times
// and $DATA, or its index entries.
#include "platform/fs/ntfs_file_facts.h"
#include "platform/fs/ntfs_index_block.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::read_ntfs_file_facts(std::span(data, size));
    std::vector<uint8_t> block(data, data + size);
    platform::read_ntfs_index_block(block);
    return 0;
}
