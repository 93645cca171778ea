// The carving library: finds files on a device by their content and reads
// the device back byte for byte. Six operations, called by the raw engine.
#pragma once

#include "platform/job_control.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace libcarve {

// Called for every found file: the control block's user value, the type as
// an extension text, the file's byte offset on the device and its size.
using found_callback = void (*)(void* user, const char* extension, int64_t offset, int64_t size);

// Shared with the caller during a scan. The caller reads `progress` from
// another thread while the scan runs: both sides reach it only through
// load_shared and store_shared below. The caller pauses and stops the scan
// through `job`, which the scan waits on between its steps; without one it
// runs to its end. The fields stay plain, so that the layout is the contract.
struct carve_control_s {
    void* user = nullptr;
#if UINTPTR_MAX == 0xFFFFFFFF
    uint32_t unused_4 = 0;
#endif
    double progress = 0.0; // 0.0 to 1.0
    platform::job_control* job = nullptr;
#if UINTPTR_MAX == 0xFFFFFFFF
    uint32_t unused_20 = 0;
#endif
    found_callback callback = nullptr;
#if UINTPTR_MAX == 0xFFFFFFFF
    uint32_t unused_28 = 0;
#endif
};
static_assert(sizeof(carve_control_s) == 32);
static_assert(offsetof(carve_control_s, progress) == 8);
static_assert(offsetof(carve_control_s, job) == 16);
static_assert(offsetof(carve_control_s, callback) == 24);

// A relaxed atomic access to the progress of the control block: a figure
// only, nothing is published through it.
// Lock-free, so each access is the plain aligned load or store the layout
// promises.
template <class T>
T load_shared(const T& field)
{
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <class T>
void store_shared(T& field, T value)
{
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// Reads the configuration file (types on or off, size limits); built-in
// defaults when it is missing. 0, or -1 when the file could not be read.
int initialise(const char* config_path);

// Reads the whole device and reports each recognised file through the
// control block's callback; sectors it cannot read are zeros to the scan.
// Once the device was read to its end or the scan was stopped, the number of
// those sectors (0 when it read everything); -1 when it could not be opened.
int64_t scan(carve_control_s* control, const char* device_path);

struct carve_handle;

// A read-only handle on the device, or nullptr.
carve_handle* open(const char* device_path);
// Position in bytes from the start (origin 0 only); exact, not rounded to a
// sector. The new position, or -1.
int64_t seek(carve_handle* handle, int64_t position, int origin);
// Bytes read at the position: 0 at the end, -1 when the device fails there
// (a read over a bad sector fails whole).
int32_t read(carve_handle* handle, void* buffer, int32_t length);
int close(carve_handle* handle);

} // namespace libcarve
