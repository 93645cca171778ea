// Arbitrary bytes as a disk: the MBR, the chain of extended boot records,
// and both copies of a GPT. Every partition listed lies inside the disk and
// has a number of its own; GPT names stay within their 36 units.
#include "platform/gpt_table.h"
#include "platform/mbr_table.h"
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
    if (const std::optional<platform::mbr_table> mbr = platform::read_mbr(disk))
        for (const platform::mbr_partition& p : mbr->partitions)
            if (p.number == 0 || p.sectors == 0)
                std::abort();
    for (const platform::gpt_copy copy : {platform::gpt_copy::primary, platform::gpt_copy::backup})
        if (const std::optional<platform::gpt_table> gpt = platform::read_gpt(disk, copy))
            for (const platform::gpt_partition& p : gpt->partitions)
                if (p.number == 0 || p.number > gpt->entry_count || p.name.size() > 36 || p.type.is_zero())
                    std::abort();
    return 0;
}
