/*
 * Implements the library's entry points as thin wrappers over the configuration, the scanner and
 * an opened byte source. initialise clears the process-wide configuration before loading the file
 * over it. scan checks its arguments and hands scan_device the configuration, narrowed to the
 * scope's types when any are listed. The handle calls share one open device and a position: open
 * creates the handle, seek sets the position, read advances it, and close deletes it, so each
 * handle from open must be closed exactly once.
 */
#include "libcarve/libcarve.h"

#include "libcarve/carver.h"
#include "libcarve/config.h"
#include "libcarve/scan_scope.h"
#include "libcarve/scanner.h"
#include "platform/debug_log.h"
#include "platform/open_bytes.h"

#include <algorithm>

namespace libcarve {

// The opened device and the byte position that seek sets and read advances; the caller owns it
// from open until close.
struct carve_handle {
    std::unique_ptr<platform::device_bytes> device;
    uint64_t position = 0;
};

int initialise(const char* config_path)
{
    config& settings = current_config();
    // Cleared first, so nothing from an earlier call survives; with no path the cleared settings
    // stay and -1 is returned.
    settings = config();
    if (!config_path || !settings.load(config_path)) {
        platform::debug_log("libcarve: no configuration file %s, built-in defaults\n",
                            config_path ? config_path : "(none)");
        return -1;
    }
    return 0;
}

int64_t scan(carve_control_s* control, const char* device_path)
{
    // A default scope, which the overload below treats as every configured type, with no runs and
    // the scope's default visitor.
    return scan(control, device_path, scan_scope{});
}

std::vector<std::string> known_types()
{
    std::vector<std::string> types;
    // Each extension is kept once, in the order first met over all carvers; the linear find
    // suffices for short lists.
    for (const carver* c : all_carvers())
        for (const char* extension : c->extensions)
            if (std::find(types.begin(), types.end(), extension) == types.end())
                types.push_back(extension);
    return types;
}

int64_t scan(carve_control_s* control, const char* device_path, const scan_scope& scope)
{
    if (!control || !device_path)
        return -1;
    const config& configured = current_config();
    // An empty type list means every configured type, otherwise only() narrows the configuration;
    // runs goes by pointer, null when the scope has none.
    return scan_device(*control, device_path, scope.types.empty() ? configured : configured.only(scope.types),
                       scope.runs ? &*scope.runs : nullptr, scope.visit);
}

carve_handle* open(const char* device_path)
{
    if (!device_path)
        return nullptr;
    platform::opened_bytes opened = platform::open_bytes(device_path, platform::device::generic_read);
    if (!opened.bytes)
        return nullptr;
    return new carve_handle{std::move(opened.bytes)};
}

int64_t seek(carve_handle* handle, int64_t position, int origin)
{
    // Absolute positioning only; the position is not checked against the device size here.
    if (!handle || origin != 0 || position < 0)
        return -1;
    handle->position = uint64_t(position);
    return position;
}

int32_t read(carve_handle* handle, void* buffer, int32_t length)
{
    // A null pointer or a non-positive length returns 0, the same as the end of the device, not
    // -1.
    if (!handle || !buffer || length <= 0)
        return 0;
    // Buffered reads honour any offset, so a file that does not start on a
    // sector boundary comes back without leading bytes.
    size_t got = 0;
    // read_some may deliver fewer bytes than asked; the position advances by exactly what arrived,
    // and stays put on failure.
    if (!handle->device->read_some(handle->position, buffer, size_t(length), got))
        return -1;
    handle->position += got;
    return int32_t(got);
}

int close(carve_handle* handle)
{
    if (!handle)
        return -1;
    delete handle;
    return 0;
}

} // namespace libcarve
