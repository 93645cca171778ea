#include "libcarve/walk_queue.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace libcarve {

namespace {
constexpr int walker_count = 2;

// Walks may lag behind; the reading sets the scan's pace. Where the walkers
// and the read-ahead and scanning threads must share processors, a walker
// runs at the lowest priority and asks for the shortest time slice, so that
// the reading gets the processor back the moment it wakes; while it waits,
// the walkers have it. With a processor for each thread there is nothing to
// yield, and a lower priority would only let other programs starve the
// walks. Only hints: where they are refused, nothing else changes.
bool shares_processors_with_the_reading()
{
    return std::thread::hardware_concurrency() < walker_count + 2;
}

void yield_to_the_reading()
{
    constexpr int lowest = 19;
    // sched_setattr(2) for this thread: the lowest nice value, and the
    // slice `runtime` in nanoseconds (Linux 6.12 on; earlier kernels ignore
    // it for this policy).
    struct {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
    } attributes{sizeof attributes, SCHED_OTHER, 0, lowest, 0, 100'000, 0, 0};
    static_assert(sizeof attributes == 48, "the first version of struct sched_attr");
    if (::syscall(SYS_sched_setattr, 0, &attributes, 0) != 0)
        ::setpriority(PRIO_PROCESS, ::gettid(), lowest); // the nice value alone
}
}

walk_queue::walk_queue(device_stream& stream, walk w) : walk_(std::move(w))
{
    for (int i = 0; i < walker_count; ++i)
        walkers_.emplace_back(&walk_queue::run_walker, this, std::ref(stream));
}

walk_queue::~walk_queue()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : walkers_)
        t.join();
}

void walk_queue::push(uint64_t offset)
{
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({offset, {}});
    }
    work_.notify_one();
}

uint64_t walk_queue::oldest() const
{
    std::lock_guard lock(mutex_);
    return entries_.empty() ? UINT64_MAX : entries_.front().offset;
}

bool walk_queue::take(walked& out, bool wait)
{
    // Waits no longer than the taker may let its progress stand still.
    constexpr auto longest_wait = std::chrono::milliseconds(100);
    std::unique_lock lock(mutex_);
    if (wait)
        finished_.wait_for(lock, longest_wait, [&] { return entries_.empty() || entries_.front().done; });
    if (entries_.empty() || !entries_.front().done)
        return false;
    out = {entries_.front().offset, entries_.front().file};
    entries_.pop_front();
    ++taken_back_;
    return true;
}

uint64_t walk_queue::oldest_reach() const
{
    std::lock_guard lock(mutex_);
    return !entries_.empty() && entries_.front().walker ? entries_.front().walker->reach() : 0;
}

void walk_queue::skip_below(uint64_t offset)
{
    std::lock_guard lock(mutex_);
    skip_below_ = offset;
}

void walk_queue::run_walker(device_stream& stream)
{
    if (shares_processors_with_the_reading())
        yield_to_the_reading();
    stream_reader device(stream);
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return quit_ || next_ < taken_back_ + entries_.size(); });
        if (quit_)
            return;
        const uint64_t index = next_++;
        const uint64_t offset = entries_[index - taken_back_].offset;
        std::optional<found_file> file = found_file{};
        if (offset >= skip_below_) {
            entries_[index - taken_back_].walker = &device;
            lock.unlock();
            file = walk_(offset, device);
            device.end_walk();
            lock.lock();
        }
        // Entries are only taken back once done, so this one is still here.
        entry& e = entries_[index - taken_back_];
        e.file = file;
        e.done = true;
        e.walker = nullptr;
        finished_.notify_all();
    }
}

} // namespace libcarve
