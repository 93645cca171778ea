/*
 * Opens a qcow image read-only through the shared libyal wrapper, which is given the calls and
 * open routine of qcow_library.
 */
#include "platform/qcow_bytes.h"

#include "platform/libyal_bytes.h"

#include <libqcow.h>

namespace platform {

namespace {

struct qcow_library {
    LIBYAL_CALLS(libqcow, file)
    static constexpr auto read_buffer_at_offset = libqcow_file_read_buffer_at_offset;

    static bool open(handle* h, const std::string& path, error** e)
    {
        // libqcow reports success as 1.
        return libqcow_file_open(h, path.c_str(), LIBQCOW_OPEN_READ, e) == 1;
    }
};

} // namespace

opened_bytes open_qcow_bytes(const std::string& path, uint32_t sector_size)
{
    return libyal_bytes<qcow_library>::open(path, "a QCOW image", sector_size);
}

} // namespace platform
