// Arbitrary bytes as a disk behind the image backend: the MBR, the chain of
// extended boot records, or the GPT behind a protective MBR. Every partition
// read lies inside the disk and has a number of its own.
#include "platform/partition_table.h"

#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the logical sector size, as disks report 512 or 4096.
    if (size == 0)
        return 0;
    platform::memory_source disk({data + 1, size - 1}, data[0] & 1 ? 4096 : 512);
    std::set<uint32_t> numbers;
    for (const platform::detail::partition_entry& p : platform::detail::read_partition_table(disk)) {
        const bool inside = p.length > 0 && p.start < disk.size() && p.length <= disk.size() - p.start;
        if (!inside || p.number == 0 || !numbers.insert(p.number).second)
            std::abort();
    }
    return 0;
}
