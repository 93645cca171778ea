/*
 * Recognizes a Linux swap area by "SWAPSPACE2" at the end of its first page, trying page sizes
 * from 4 KiB to 64 KiB, and reads its label and size from the header at byte 1024.
 */
#include "platform/fs/linux_probes.h"

#include "platform/bytes/little_endian.h"

#include <cstring>

namespace platform::detail {

bool probe_swap(const volume_reader& volume, const uint8_t*, fs_info& info)
{
    // The signature ends the first page, whatever page size made it.
    for (const uint64_t page : {4096u, 8192u, 16384u, 65536u}) {
        char signature[10];
        // A volume smaller than the page fails the read, and that page size is skipped.
        if (!volume.read(page - sizeof signature, signature, sizeof signature) ||
            std::memcmp(signature, "SWAPSPACE2", sizeof signature) != 0)
            continue;
        uint8_t header[44];
        if (!volume.read(1024, header, sizeof header))
            return false;
        info.label = fixed_text(header + 28, 16);
        // The field plus one, times the page size: 262143 with 4 KiB pages gives 1 GiB.
        info.total_bytes = (uint64_t(le32(header + 4)) + 1) * page;
        return true;
    }
    return false;
}

} // namespace platform::detail
