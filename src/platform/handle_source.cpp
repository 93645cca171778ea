/*
 * Reads an opened device handle as a byte source. Each read is checked against the size given at
 * open and split into device reads of at most 0xFFFFF000 bytes.
 */
#include "platform/handle_source.h"

#include "platform/device.h"

#include <algorithm>
#include <limits>

namespace platform {

handle_source::~handle_source() { device::close(handle_); }

bool handle_source::read(uint64_t offset, void* buffer, size_t length)
{
    // Written as length > size_ - offset so that a huge offset plus length cannot wrap past the
    // check.
    if (offset > size_ || length > size_ - offset || !device::seek(handle_, offset))
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        // Whole 4 KiB units, so that unbuffered transfers stay aligned.
        const uint32_t piece = uint32_t(std::min<size_t>(length, std::numeric_limits<uint32_t>::max() & ~0xFFFu));
        uint32_t got = 0;
        // A read that returns nothing ends in failure instead of looping forever.
        if (!device::read(handle_, out, piece, &got) || got == 0)
            return false;
        out += got;
        length -= got;
    }
    return true;
}

std::unique_ptr<handle_source> open_handle_source(const std::string& path)
{
    device::handle* h = device::open(path, device::generic_read);
    if (!h)
        return nullptr;
    uint64_t size = byte_source::unknown_size;
    partition_information info;
    if (device::partition_info(h, &info))
        size = info.partition_length;
    // 512 stands when the device reports no geometry or a zero sector size.
    uint32_t sector_size = 512;
    disk_geometry geometry;
    if (device::drive_geometry(h, &geometry) && geometry.bytes_per_sector != 0)
        sector_size = geometry.bytes_per_sector;
    return std::make_unique<handle_source>(h, size, sector_size);
}

} // namespace platform
