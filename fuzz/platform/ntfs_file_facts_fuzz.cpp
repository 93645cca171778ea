// One MFT record of arbitrary bytes and length, as a reader finds one
// anywhere on a disk: its header, attributes, name, times and $DATA.
#include "platform/fs/ntfs_file_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::read_ntfs_file_facts(std::span(data, size));
    return 0;
}
