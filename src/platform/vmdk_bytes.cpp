/*
 * Opens VMware disks read-only through libvmdk by plugging its handle calls into libyal_bytes.
 */
#include "platform/vmdk_bytes.h"

#include "platform/libyal_bytes.h"

#include <libvmdk.h>

namespace platform {

namespace {

struct vmdk_library {
    LIBYAL_CALLS(libvmdk, handle)
    static constexpr auto read_buffer_at_offset = libvmdk_handle_read_buffer_at_offset;

    // The descriptor names the extents' files, found beside it.
    static bool open(handle* h, const std::string& path, error** e)
    {
        // Both calls must return 1. The descriptor is opened first, then the extent files it
        // names, so an extent that fails to open fails the whole open.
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
