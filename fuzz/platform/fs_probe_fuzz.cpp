// The input is a whole volume: boot sector, FAT or MFT, directories, bitmaps.
#include "platform/fs/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::memory_source volume({data, size});
    platform::detail::fs_info info;
    platform::detail::probe_file_system(volume, info);
    return 0;
}
