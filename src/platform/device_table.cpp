/*
 * Keeps the one installed backend behind a mutex as a shared pointer, so that set_backend can swap
 * it while every caller of current_backend keeps the one it got alive until it lets go.
 * add_disk_image test-opens the image before wrapping the current backend. relist_disks replaces
 * the backend only when it hands back a fresh listing.
 */
#include "platform/device_table.h"

#include "platform/added_images_backend.h"
#include "platform/image_backend.h"
#include "platform/linux_backend.h"

#include <mutex>

namespace platform {

namespace {

std::mutex installed_mutex;

std::shared_ptr<const device_backend>& installed()
{
    // Built on first use with an empty image list, so a call made before any install sees a
    // backend without disks.
    static std::shared_ptr<const device_backend> backend =
        std::make_shared<image_backend>(std::vector<std::string>{});
    return backend;
}

} // namespace

void set_backend(std::unique_ptr<device_backend> backend)
{
    // Declared before the lock, so the backend swapped out is released after the lock is, not
    // while it is held.
    std::shared_ptr<const device_backend> replacement = std::move(backend);
    std::lock_guard lock(installed_mutex);
    installed().swap(replacement);
}

void choose_backend(const std::optional<std::string>& disk_images)
{
    if (disk_images)
        set_backend(image_backend::from_list(*disk_images));
    else
        set_backend(std::make_unique<linux_backend>());
}

std::string add_disk_image(const std::string& entry)
{
    const image_backend image(std::vector<std::string>{entry});
    const opened_bytes opened = image.open(image.disks().front(), device::generic_read, device::normal);
    // A failed open returns its reason and leaves the installed backend untouched.
    if (!opened.bytes)
        return opened.why;
    set_backend(std::make_unique<added_images_backend>(current_backend(), std::vector<std::string>{entry}));
    return {};
}

void relist_disks()
{
    // Null from listed_again means the disks never change, so the installed backend stays.
    if (std::unique_ptr<device_backend> again = current_backend()->listed_again())
        set_backend(std::move(again));
}

std::shared_ptr<const device_backend> current_backend()
{
    std::lock_guard lock(installed_mutex);
    return installed();
}

} // namespace platform
