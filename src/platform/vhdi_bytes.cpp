#include "platform/vhdi_bytes.h"

#include "platform/libyal_bytes.h"

#include <libvhdi.h>

namespace platform {

namespace {

struct vhdi_library {
    using handle = libvhdi_file_t;
    using error = libvhdi_error_t;
    static constexpr auto initialize = libvhdi_file_initialize;
    static constexpr auto free = libvhdi_file_free;
    static constexpr auto close = libvhdi_file_close;
    static constexpr auto get_media_size = libvhdi_file_get_media_size;
    static constexpr auto read_buffer_at_offset = libvhdi_file_read_buffer_at_offset;
    static constexpr auto error_sprint = libvhdi_error_sprint;
    static constexpr auto error_free = libvhdi_error_free;

    static bool open(handle* h, const std::string& path, error** e)
    {
        return libvhdi_file_open(h, path.c_str(), LIBVHDI_OPEN_READ, e) == 1;
    }
};

} // namespace

opened_bytes open_vhdi_bytes(const std::string& path, uint32_t sector_size)
{
    return libyal_bytes<vhdi_library>::open(path, "a virtual hard disk image", sector_size);
}

} // namespace platform
