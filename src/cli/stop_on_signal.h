// SIGINT and SIGTERM stop a job instead of the process, so that it can end
// its current step and save what it did.
#pragma once

#include "platform/job_control.h"

#include <atomic>
#include <thread>

class stop_on_signal {
public:
    // Blocks both signals in the calling thread (and threads it starts
    // later) and stops `control` with the signal's number when one comes.
    explicit stop_on_signal(platform::job_control& control);
    // Lets the signals act as before again.
    ~stop_on_signal();
    stop_on_signal(const stop_on_signal&) = delete;
    stop_on_signal& operator=(const stop_on_signal&) = delete;

private:
    std::atomic<bool> ended_{false};
    std::thread waiter_;
};
