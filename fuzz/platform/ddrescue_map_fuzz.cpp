// The input is a mapfile's text: any bytes parse or are refused, and a map
// read holds finished areas in order, apart, none empty.
#include "platform/ddrescue_map.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto reading =
        platform::parse_ddrescue_map({reinterpret_cast<const char*>(data), size});
    uint64_t previous_end = 0;
    for (const platform::ddrescue_map::area& a : reading.map.finished()) {
        if (a.start >= a.end || (previous_end && a.start <= previous_end))
            std::abort();
        if (!reading.map.rescued(a.start, a.end - a.start) || reading.map.rescued(a.end, 1))
            std::abort();
        previous_end = a.end;
    }
    return 0;
}
