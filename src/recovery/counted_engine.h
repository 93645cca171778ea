// What the FAT, exFAT and NTFS engines keep alike: the volume, the job's
// control (progress, pause, stop code, and the scan's wait while paused) and
// the counters, read by the page while the scan thread writes them.
#pragma once

#include "platform/job_control.h"
#include "recovery/recovery_base.h"

#include <atomic>

class counted_engine_c : public recovery_base_c {
    Q_OBJECT
public:
    using recovery_base_c::recovery_base_c;

    void set_volume(const volume_item_s& volume) override { volume_ = volume; }
    double progress() const override { return job_.progress(); }
    void set_progress(double progress) override { job_.set_progress(progress); }
    void set_stop(int code) override { job_.stop(code); }
    int stop_code() const override { return job_.stop_code(); }
    int paused() const override { return job_.paused() ? 1 : 0; }
    void set_paused(int flag) override { job_.set_paused(flag != 0); }
    int64_t entries_read() const override { return entries_read_.load(std::memory_order_relaxed); }
    int64_t files_found() const override { return files_found_.load(std::memory_order_relaxed); }
    int64_t unreadable_sectors() const override { return unreadable_.load(std::memory_order_relaxed); }

protected:
    // Progress 0.0 and the counters 0: the scan's start, on its thread.
    void reset_counters()
    {
        job_.set_progress(0.0);
        entries_read_.store(0, std::memory_order_relaxed);
        files_found_.store(0, std::memory_order_relaxed);
        unreadable_.store(0, std::memory_order_relaxed);
    }
    // The counters and both flags 0: reset(), with the engine idle.
    void reset_state()
    {
        reset_counters();
        job_.clear();
    }
    void count_entry() { entries_read_.fetch_add(1, std::memory_order_relaxed); }
    // Deleted files only: the folders that hold them, the root among them,
    // are no finding of their own.
    void count_file() { files_found_.fetch_add(1, std::memory_order_relaxed); }
    void set_unreadable_sectors(int64_t n) { unreadable_.store(n, std::memory_order_relaxed); }
    void uncount_file() { files_found_.fetch_sub(1, std::memory_order_relaxed); }

    // For the scan thread, between steps: returns at once unless paused, else
    // when resumed or stopped. False when the scan must end.
    bool wait_while_paused() { return job_.go_on(); }

    volume_item_s volume_;

private:
    platform::job_control job_;
    // Counters alone: the results are read only after wait(), so nothing is
    // published through these and relaxed order is enough.
    std::atomic<int64_t> entries_read_{0};
    std::atomic<int64_t> files_found_{0};
    std::atomic<int64_t> unreadable_{0};
};
