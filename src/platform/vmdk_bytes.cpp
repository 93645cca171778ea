#include "platform/vmdk_bytes.h"

#include "platform/libyal_bytes.h"

#include <libvmdk.h>

namespace platform {

namespace {

struct vmdk_library {
    using handle = libvmdk_handle_t;
    using error = libvmdk_error_t;
    static constexpr auto initialize = libvmdk_handle_initialize;
    static constexpr auto free = libvmdk_handle_free;
    static constexpr auto close = libvmdk_handle_close;
    static constexpr auto get_media_size = libvmdk_handle_get_media_size;
    static constexpr auto read_buffer_at_offset = libvmdk_handle_read_buffer_at_offset;
    static constexpr auto error_sprint = libvmdk_error_sprint;
    static constexpr auto error_free = libvmdk_error_free;

    // The descriptor names the extents' files, found beside it.
    static bool open(handle* h, const std::string& path, error** e)
    {
        return libvmdk_handle_open(h, path.c_str(), LIBVMDK_OPEN_READ, e) == 1 &&
               libvmdk_handle_open_extent_data_files(h, e) == 1;
    }
};

} // namespace

opened_bytes open_vmdk_bytes(const std::string& path, uint32_t sector_size)
{
    return libyal_bytes<vmdk_library>::open(path, "a VMDK image", sector_size);
}

} // namespace platform
