/*
 * Keeps a table of up to max_disks physical disks, and the free functions at the end forward to
 * one static disk_layer. startup maps the transfer buffer, opens the disks and starts the media
 * watcher; rescan closes and reopens them. Reads take the bounded mutex with a timeout, fill the
 * shared transfer buffer and then copy into the caller's memory. The disk count and each slot's
 * status are atomic, so status and the first checks in read_sectors read them without the mutex.
 * startup and rescan change handles and geometry with the mutex held.
 */
#include "recovery/fat/disk_layer.h"

#include "platform/debug_log.h"
#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/handle_source.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace device = platform::device;

// 65,536 bytes are 128 sectors of 512, the most one read_sectors call takes.
constexpr size_t transfer_size = 65536;

// A mutex whose waits may be bounded, as std::timed_mutex's are, made of a
// plain mutex and a condition variable.
class bounded_mutex {
public:
    void lock()
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
        held_ = true;
    }
    // std::unique_lock's timed constructor calls this. When no unlock clears held_ within the
    // wait, the lock is not owned.
    template <class Rep, class Period>
    bool try_lock_for(std::chrono::duration<Rep, Period> how_long)
    {
        std::unique_lock lock(mutex_);
        if (!released_.wait_for(lock, how_long, [this] { return !held_; }))
            return false;
        held_ = true;
        return true;
    }
    // held_ is cleared under the inner mutex, so a waiter cannot miss the change; only one waiter
    // is woken, and it takes the lock.
    void unlock()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

struct disk_slot_s {
    // 0 means ready and writable. Otherwise it holds disk_not_ready and disk_write_protected bits;
    // the watcher ORs in the first.
    std::atomic<uint8_t> status{0};
    uint16_t sector_size = 0;
    uint32_t sector_count = 0;
    device::handle* handle = nullptr;
    std::shared_ptr<platform::byte_source> source; // the disk's bytes; owns the handle
};

class disk_layer {
public:
    ~disk_layer();

    int startup();
    int rescan();
    uint8_t query(unsigned disk);
    uint8_t status(unsigned disk) const;
    int read_sectors(unsigned disk, void* destination, uint32_t sector, unsigned count);
    bool holds(unsigned disk, uint32_t sector);

private:
    void open_disks();
    void close_disks();
    bool query_device(disk_slot_s& slot);
    void watch_media();
    bool pause(std::chrono::milliseconds how_long);

    std::array<disk_slot_s, max_disks> table_;
    std::atomic<unsigned> disk_count_{0};
    // Not std::timed_mutex: libstdc++ times its lock with pthread_mutex_clocklock, unseen by TSan.
    bounded_mutex mutex_;
    // Mapped by the first successful startup and unmapped by the destructor. read_sectors and
    // holds refuse to run while it is null.
    void* transfer_ = nullptr;

    std::thread watcher_;
    std::mutex stop_mutex_;
    std::condition_variable stop_signal_;
    bool stopping_ = false;
};

disk_layer& layer()
{
    // Destroyed at exit, after the watcher has been stopped and joined.
    static disk_layer instance;
    return instance;
}

// The watcher stops and is joined first, so it cannot touch the table while the disks close. The
// buffer goes last.
disk_layer::~disk_layer()
{
    {
        std::lock_guard lock(stop_mutex_);
        stopping_ = true;
    }
    stop_signal_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
    close_disks();
    if (transfer_)
        munmap(transfer_, transfer_size);
}

// Returns 0 when the buffer cannot be mapped. When the watcher thread cannot be started, it
// reports 0 disks too.
int disk_layer::startup()
{
    {
        std::lock_guard lock(mutex_);
        if (!transfer_) {
            void* buffer = mmap(nullptr, transfer_size, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (buffer == MAP_FAILED)
                return 0;
            transfer_ = buffer;
        }
        // A repeated startup reopens every disk: close_disks drops each source, which owns its
        // handle.
        close_disks();
        open_disks();
    }
    // The watcher is started once; later calls leave it running.
    if (!watcher_.joinable()) {
        try {
            watcher_ = std::thread(&disk_layer::watch_media, this);
        } catch (const std::system_error&) {
            disk_count_ = 0;
        }
    }
    return int(disk_count_);
}

int disk_layer::rescan()
{
    std::lock_guard lock(mutex_);
    close_disks();
    open_disks();
    return int(disk_count_);
}

// With the mutex held. A disk that cannot be opened stays not ready in its
// slot, so the disks after it keep their numbers.
void disk_layer::open_disks()
{
    // Disks are opened by number, from 0, up to the backend's count, capped at 10.
    const unsigned count = unsigned(std::min<size_t>(platform::current_backend()->disks().size(), max_disks));
    for (unsigned n = 0; n < count; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%u", n);
        disk_slot_s& slot = table_[n];
        device::handle* handle = device::open(path, device::generic_read);
        if (!handle) {
            platform::debug_log("Disk# %u <== %s (Not Opened: %s)\n", n, path,
                                device::last_open_error().c_str());
            slot.status = disk_not_ready;
            continue;
        }
        slot.handle = handle;
        slot.source = std::make_shared<platform::handle_source>(handle, platform::byte_source::unknown_size);
        platform::debug_log("Disk# %u <== %s", n, path);
        if (query_device(slot)) {
            // Worked in 64 bits: 512 × 1,000,000 sectors gives 512,000,000 bytes, logged as 488
            // MB.
            const uint64_t bytes = uint64_t(slot.sector_size) * slot.sector_count;
            platform::debug_log(" (%uMB, %u bytes * %u sectors)\n", unsigned(bytes / 1024 / 1024),
                                unsigned(slot.sector_size), unsigned(slot.sector_count));
        } else {
            platform::debug_log(" (Not Ready)\n");
        }
    }
    // The count includes disks that failed to open; they keep their not-ready status.
    disk_count_ = count;
}

// With the mutex held. Slots beyond the new count are cleared, so no stale
// record outlives its handle.
void disk_layer::close_disks()
{
    for (disk_slot_s& slot : table_) {
        slot.source.reset();
        slot.handle = nullptr;
        slot.status = 0;
        slot.sector_size = 0;
        slot.sector_count = 0;
    }
    disk_count_ = 0;
}

// With the mutex held.
bool disk_layer::query_device(disk_slot_s& slot)
{
    platform::disk_geometry geometry;
    if (!device::check_verify(slot.handle) || !device::drive_geometry(slot.handle, &geometry)) {
        slot.status = disk_not_ready;
        return false;
    }
    // The volume layer works with 512-byte sectors only.
    if (geometry.bytes_per_sector != disk_sector_size) {
        slot.status = disk_not_ready;
        return false;
    }
    slot.sector_size = disk_sector_size;
    // Worked in 32 bits: 1000 cylinders × 255 tracks × 63 sectors gives 16,065,000 sectors.
    slot.sector_count = uint32_t(uint32_t(geometry.cylinders) * geometry.tracks_per_cylinder *
                                 geometry.sectors_per_track);
    // The whole status is replaced, which clears a not-ready bit the watcher set once the device
    // verifies again.
    slot.status = device::is_writable(slot.handle) ? 0 : disk_write_protected;
    return true;
}

uint8_t disk_layer::query(unsigned disk)
{
    // If the mutex is not free within 5 s, the disk is reported not ready.
    std::unique_lock lock(mutex_, 5000ms);
    if (!lock.owns_lock() || disk >= disk_count_)
        return uint8_t(disk_not_ready);
    query_device(table_[disk]);
    return table_[disk].status;
}

uint8_t disk_layer::status(unsigned disk) const
{
    return disk < disk_count_ ? table_[disk].status.load() : uint8_t(disk_not_ready);
}

int disk_layer::read_sectors(unsigned disk, void* destination, uint32_t sector, unsigned count)
{
    // This first check runs without the mutex, so a disk known not ready fails at once instead of
    // waiting up to 3 s.
    if (disk >= disk_count_ || (table_[disk].status & disk_not_ready))
        return disk_unavailable;
    std::unique_lock lock(mutex_, 3000ms);
    // A rescan may have changed the table while we waited.
    if (!lock.owns_lock() || !transfer_ || disk >= disk_count_ ||
        (table_[disk].status & disk_not_ready))
        return disk_unavailable;
    const disk_slot_s& slot = table_[disk];
    // 128 sectors give 65,536 bytes and pass; 129 give 66,048 and fail.
    const uint64_t length = uint64_t(count) * slot.sector_size;
    if (length > transfer_size)
        return disk_bad_parameter;
    const uint64_t offset = uint64_t(sector) * slot.sector_size;
    if (!slot.source->read(offset, transfer_, length))
        return disk_device_error;
    // The lock is still held here, so no other read can refill the shared buffer before the copy.
    std::memcpy(destination, transfer_, length);
    return disk_done;
}

// The device tells the two apart: a read at its end comes back short, a
// read of a bad sector fails.
bool disk_layer::holds(unsigned disk, uint32_t sector)
{
    std::unique_lock lock(mutex_, 3000ms);
    if (!lock.owns_lock() || !transfer_ || disk >= disk_count_ || !table_[disk].handle)
        return false;
    const disk_slot_s& slot = table_[disk];
    uint32_t got = 0;
    if (!device::seek(slot.handle, uint64_t(sector) * slot.sector_size))
        return false;
    // True when the read fails, as on a bad sector, or returns the full sector. False on a short
    // read, which means the disk ended, or on a failed seek.
    return !device::read(slot.handle, transfer_, slot.sector_size, &got) || got == slot.sector_size;
}

// Sleeps, waking early when the layer is being destroyed; false then.
bool disk_layer::pause(std::chrono::milliseconds how_long)
{
    std::unique_lock lock(stop_mutex_);
    // wait_for with a predicate returns the predicate's value, so a stop gives true and pause
    // gives false.
    return !stop_signal_.wait_for(lock, how_long, [this] { return stopping_; });
}

// Disk 0 is never watched.
void disk_layer::watch_media()
{
    // Every 100 ms, each disk from 1 on is verified in turn. A disk whose mutex stays busy for 100
    // ms is skipped for that pass. A disk marked not ready is left alone until query or rescan
    // sets its status again.
    while (pause(100ms)) {
        for (unsigned disk = 1; disk < disk_count_; ++disk) {
            if (!pause(1ms))
                return;
            std::unique_lock lock(mutex_, 100ms);
            if (!lock.owns_lock())
                continue;
            disk_slot_s& slot = table_[disk];
            // A rescan while this waited may have lowered the count.
            if (disk >= disk_count_ || (slot.status & disk_not_ready))
                continue;
            if (!device::check_verify(slot.handle))
                slot.status |= disk_not_ready;
            // Released before the 100 ms pause, so reads are not held up while the watcher sleeps.
            lock.unlock();
            if (!pause(100ms))
                return;
        }
    }
}

} // namespace

// The first of these calls constructs the shared layer.
int disk_startup()
{
    return layer().startup();
}

int disk_rescan()
{
    return layer().rescan();
}

uint8_t disk_query(unsigned disk)
{
    return layer().query(disk);
}

uint8_t disk_status(unsigned disk)
{
    return layer().status(disk);
}

int disk_read_sectors(unsigned disk, void* destination, uint32_t sector, unsigned count)
{
    return layer().read_sectors(disk, destination, sector, count);
}

bool disk_holds(unsigned disk, uint32_t sector)
{
    return layer().holds(disk, sector);
}
