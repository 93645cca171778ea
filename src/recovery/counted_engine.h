// What the FAT and NTFS engines keep alike: the volume, the progress, the
// pause flag, the stop code and the two counters, read by the page while the
// scan thread writes them, and the scan's wait while paused.
#pragma once

#include "recovery/recovery_base.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class counted_engine_c : public recovery_base_c {
    Q_OBJECT
public:
    using recovery_base_c::recovery_base_c;

    void set_volume(const volume_item_s& volume) override { volume_ = volume; }
    double progress() const override { return progress_.load(std::memory_order_relaxed); }
    void set_progress(double progress) override { progress_.store(progress, std::memory_order_relaxed); }
    void set_stop(int code) override { set_flag(stop_code_, code); }
    int stop_code() const override { return stop_code_.load(std::memory_order_relaxed); }
    int paused() const override { return paused_.load(std::memory_order_relaxed); }
    void set_paused(int flag) override { set_flag(paused_, flag); }
    int64_t entries_read() const override { return entries_read_.load(std::memory_order_relaxed); }
    int64_t files_found() const override { return files_found_.load(std::memory_order_relaxed); }
    int64_t unreadable_sectors() const override { return unreadable_.load(std::memory_order_relaxed); }

protected:
    // Progress 0.0 and the counters 0: the scan's start, on its thread.
    void reset_counters()
    {
        progress_.store(0.0, std::memory_order_relaxed);
        entries_read_.store(0, std::memory_order_relaxed);
        files_found_.store(0, std::memory_order_relaxed);
        unreadable_.store(0, std::memory_order_relaxed);
    }
    // The counters and both flags 0: reset(), with the engine idle.
    void reset_state()
    {
        reset_counters();
        set_flag(paused_, 0);
        set_flag(stop_code_, 0);
    }
    void count_entry() { entries_read_.fetch_add(1, std::memory_order_relaxed); }
    // Deleted files only: the folders that hold them, the root among them,
    // are no finding of their own.
    void count_file() { files_found_.fetch_add(1, std::memory_order_relaxed); }
    void set_unreadable_sectors(int64_t n) { unreadable_.store(n, std::memory_order_relaxed); }
    void uncount_file() { files_found_.fetch_sub(1, std::memory_order_relaxed); }

    // For the scan thread, between steps: returns at once unless paused, else
    // when resumed or stopped. False when the scan must end.
    bool wait_while_paused()
    {
        if (paused_.load(std::memory_order_relaxed) != 0) {
            std::unique_lock lock(flag_mutex_);
            flag_changed_.wait(lock, [this] {
                return paused_.load(std::memory_order_relaxed) == 0 ||
                       stop_code_.load(std::memory_order_relaxed) != 0;
            });
        }
        return stop_code() == 0;
    }

    volume_item_s volume_;

private:
    // The flags change under the mutex, so that a wait cannot miss a change.
    void set_flag(std::atomic<int>& flag, int value)
    {
        {
            std::lock_guard lock(flag_mutex_);
            flag.store(value, std::memory_order_relaxed);
        }
        flag_changed_.notify_all();
    }

    // Flags and counters alone: the results are read only after wait(), so
    // nothing is published through these and relaxed order is enough.
    std::atomic<double> progress_{0.0};
    std::atomic<int> paused_{0};
    std::atomic<int> stop_code_{0};
    std::atomic<int64_t> entries_read_{0};
    std::atomic<int64_t> files_found_{0};
    std::atomic<int64_t> unreadable_{0};
    std::mutex flag_mutex_;
    std::condition_variable flag_changed_;
};
