#include "platform/qcow_bytes.h"

#include "platform/libyal_bytes.h"

#include <libqcow.h>

namespace platform {

namespace {

struct qcow_library {
    using handle = libqcow_file_t;
    using error = libqcow_error_t;
    static constexpr auto initialize = libqcow_file_initialize;
    static constexpr auto free = libqcow_file_free;
    static constexpr auto close = libqcow_file_close;
    static constexpr auto get_media_size = libqcow_file_get_media_size;
    static constexpr auto read_buffer_at_offset = libqcow_file_read_buffer_at_offset;
    static constexpr auto error_sprint = libqcow_error_sprint;
    static constexpr auto error_free = libqcow_error_free;

    static bool open(handle* h, const std::string& path, error** e)
    {
        return libqcow_file_open(h, path.c_str(), LIBQCOW_OPEN_READ, e) == 1;
    }
};

} // namespace

opened_bytes open_qcow_bytes(const std::string& path, uint32_t sector_size)
{
    return libyal_bytes<qcow_library>::open(path, "a QCOW image", sector_size);
}

} // namespace platform
