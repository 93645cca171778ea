// The input is the start of a LUKS2 container: its binary header and JSON area.
#include "partition/luks2_segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::memory_source container({data, size});
    luks2_fixed_extent(container);
    return 0;
}
