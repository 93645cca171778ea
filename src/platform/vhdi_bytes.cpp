/*
 * Opens VHD and VHDX images read-only through libvhdi. It hands libyal_bytes the library's file
 * calls and an open that succeeds only when libvhdi returns 1.
 */
#include "platform/vhdi_bytes.h"

#include "platform/libyal_bytes.h"

#include <libvhdi.h>

namespace platform {

namespace {

struct vhdi_library {
    LIBYAL_CALLS(libvhdi, file)
    static constexpr auto read_buffer_at_offset = libvhdi_file_read_buffer_at_offset;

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
