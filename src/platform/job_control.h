// What a long job and whoever runs it share: the caller pauses, resumes and
// stops it and reads its progress; the job waits while paused, between its
// steps, and ends when stopped. The flags change under one mutex with one
// condition variable, so that no wait misses a change.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform {

class job_control {
public:
    void set_paused(bool paused);
    bool paused() const { return paused_.load(std::memory_order_relaxed); }
    // The job ends at its next step; `code` says why, for whoever judges the
    // end. A paused job ends too. 0 takes a stop back.
    void stop(int code);
    int stop_code() const { return stop_code_.load(std::memory_order_relaxed); }
    // Neither paused nor stopped, and no progress: with the job idle.
    void clear();

    // For the job's thread between steps: at once unless paused, else once
    // resumed or stopped. False when the job must end.
    bool go_on();

    double progress() const { return progress_.load(std::memory_order_relaxed); }
    void set_progress(double share) { progress_.store(share, std::memory_order_relaxed); }

private:
    void set(std::atomic<int>& flag, int value);

    // Flags and progress alone: nothing is published through them, so
    // relaxed order is enough.
    std::atomic<int> paused_{0};
    std::atomic<int> stop_code_{0};
    std::atomic<double> progress_{0.0};
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace platform
