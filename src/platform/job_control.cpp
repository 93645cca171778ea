/*
 * Implements the pause, stop and progress controls. set() stores a flag under the mutex and then
 * notifies all waiters, and go_on() blocks on that condition variable while paused.
 */
#include "platform/job_control.h"

namespace platform {

void job_control::set(std::atomic<int>& flag, int value)
{
    {
        std::lock_guard lock(mutex_);
        flag.store(value, std::memory_order_relaxed);
    }
    changed_.notify_all();
}

void job_control::set_paused(bool paused)
{
    set(paused_, paused ? 1 : 0);
}

void job_control::stop(int code)
{
    set(stop_code_, code);
}

void job_control::clear()
{
    set(paused_, 0);
    set(stop_code_, 0);
    set_progress(0.0);
}

bool job_control::go_on()
{
    // A running job passes without taking the lock.
    if (paused()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !paused() || stop_code() != 0; });
    }
    return stop_code() == 0;
}

} // namespace platform
