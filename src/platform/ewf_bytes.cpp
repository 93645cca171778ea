#include "platform/ewf_bytes.h"

#include "platform/libyal_bytes.h"

#include <libewf.h>

namespace platform {

namespace {

struct ewf_library {
    LIBYAL_CALLS(libewf, handle)

    // libewf gives a chunk it cannot read (cut from the image, or failing
    // its checksum) as zeros and notes its sectors as a checksum error: a
    // read over any noted sector failed.
    static ssize_t read_buffer_at_offset(handle* h, void* buffer, size_t size, off64_t offset, error** e)
    {
        const ssize_t n = libewf_handle_read_random(h, buffer, size, offset, e);
        uint32_t sector = 0, errors = 0;
        if (n <= 0 || libewf_handle_get_bytes_per_sector(h, &sector, e) != 1 || sector == 0 ||
            libewf_handle_get_number_of_checksum_errors(h, &errors, e) != 1)
            return n <= 0 ? n : -1;
        const uint64_t first = uint64_t(offset) / sector,
                       end = (uint64_t(offset) + uint64_t(n) + sector - 1) / sector;
        for (uint32_t i = 0; i < errors; ++i) {
            uint64_t start = 0, count = 0;
            if (libewf_handle_get_checksum_error(h, i, &start, &count, e) != 1 ||
                (start < end && first < start + count))
                return -1;
        }
        return n;
    }

    // The segments (E01, E02, ...) are found from the first one's name.
    static bool open(handle* h, const std::string& path, error** e)
    {
        char** segments = nullptr;
        int count = 0;
        if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &segments, &count, e) != 1)
            return false;
        const bool opened = libewf_handle_open(h, segments, count, LIBEWF_OPEN_READ, e) == 1;
        libewf_glob_free(segments, count, nullptr);
        return opened;
    }
};

} // namespace

opened_bytes open_ewf_bytes(const std::string& path, uint32_t sector_size)
{
    return libyal_bytes<ewf_library>::open(path, "an EnCase image", sector_size);
}

} // namespace platform
