/*
 * Reads a span, carrying on past failures. read loops over read_some until the span is done or the
 * device ends. After a failed read, narrow splits the remainder at a sector boundary and hands
 * each half back to read. Pieces of one sector or less, or the whole remainder under fail_fast,
 * are zeroed and added to the unreadable runs.
 */
#include "platform/sector_reads.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

struct reading {
    device_bytes& bytes;
    on_bad_sector mode;
    sectors_read& result;

    void unreadable(uint64_t offset, uint8_t* buffer, size_t length)
    {
        std::memset(buffer, 0, length);
        std::vector<byte_run>& runs = result.unreadable;
        // A run that starts where the last one ended extends it. Example: {512, 512} followed by
        // 512 bytes at 1024 becomes {512, 1024}.
        if (!runs.empty() && runs.back().offset + runs.back().length == offset)
            runs.back().length += length;
        else
            runs.push_back({offset, length});
    }

    // Bytes read from `offset` on, fewer than `length` only at the device's end.
    size_t read(uint64_t offset, uint8_t* buffer, size_t length)
    {
        size_t total = 0;
        while (total < length) {
            size_t done = 0;
            if (bytes.read_some(offset + total, buffer + total, length - total, done)) {
                // A successful read of nothing means the device has ended.
                if (done == 0)
                    return total;
                total += done;
                continue;
            }
            // narrow has already handled all the rest of the span, so read stops here.
            total += narrow(offset + total, buffer + total, length - total);
            return total;
        }
        return total;
    }

    // After a read of [offset, offset + length) failed.
    size_t narrow(uint64_t offset, uint8_t* buffer, size_t length)
    {
        const size_t sector = std::max<size_t>(bytes.sector_size(), 1);
        const uint64_t size = bytes.size();
        // Clipped to the device's end when its size is known; an unknown size is not clipped.
        if (size != byte_source::unknown_size)
            length = offset >= size ? 0 : size_t(std::min<uint64_t>(length, size - offset));
        if (mode == on_bad_sector::fail_fast || length <= sector) {
            if (length)
                unreadable(offset, buffer, length);
            return length;
        }
        // Halves end on a sector boundary of the device.
        const uint64_t middle = (offset + length / 2) / sector * sector;
        const size_t first = middle > offset ? size_t(middle - offset) : sector;
        const size_t got = read(offset, buffer, first);
        // A short first half means the device ended, so the second half is not tried.
        if (got < first)
            return got;
        return first + read(offset + first, buffer + first, length - first);
    }
};

} // namespace

sectors_read read_sectors(device_bytes& bytes, uint64_t offset, void* buffer, size_t length, on_bad_sector mode)
{
    sectors_read result;
    reading r{bytes, mode, result};
    result.length = r.read(offset, static_cast<uint8_t*>(buffer), length);
    return result;
}

} // namespace platform
