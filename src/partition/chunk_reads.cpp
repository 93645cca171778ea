#include "partition/chunk_reads.h"

#include "partition/boot_sector_checks.h"

#include <cstring>
#include <optional>

namespace {

// Sectors read from `first` on, fewer than `count` only at the disk's end;
// none on a read error.
std::optional<uint32_t> read_sectors(platform::device::handle* disk, uint64_t first, uint8_t* to,
                                     uint32_t count)
{
    if (!platform::device::seek(disk, first * sector_bytes))
        return std::nullopt;
    const uint32_t wanted = count * sector_bytes;
    uint32_t done = 0;
    while (done < wanted) {
        uint32_t got = 0;
        if (!platform::device::read(disk, to + done, wanted - done, &got))
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    return done / sector_bytes;
}

} // namespace

chunk_read read_chunk(platform::device::handle* disk, uint64_t first, uint8_t* chunk, uint32_t count)
{
    chunk_read result;
    if (const std::optional<uint32_t> sectors = read_sectors(disk, first, chunk, count)) {
        result.sectors = *sectors;
    } else {
        // One bad sector must not hide the rest of the chunk.
        for (uint32_t k = 0; k < count; ++k) {
            uint8_t* at = chunk + uint64_t(k) * sector_bytes;
            const std::optional<uint32_t> one = read_sectors(disk, first + k, at, 1);
            if (one && *one == 0)
                break;
            if (!one) {
                std::memset(at, 0, sector_bytes);
                result.unreadable.push_back(k);
            }
            result.sectors = k + 1;
        }
    }
    std::memset(chunk + uint64_t(result.sectors) * sector_bytes, 0,
                uint64_t(count - result.sectors) * sector_bytes);
    return result;
}
