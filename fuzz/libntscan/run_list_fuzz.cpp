// Run lists of arbitrary bytes.
#include "platform/fs/ntfs_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<platform::ntfs_data_run> runs;
    platform::decode_ntfs_runs(std::span(data, size), 0, 1u << 24, runs);
    return 0;
}
