/*
 * Turns SIGINT and SIGTERM into a stop request for a job. The constructor blocks both signals and
 * starts a thread that waits for them. The destructor ends that thread and only then unblocks
 * them.
 */
#include "cli/stop_on_signal.h"

#include <csignal>
#include <ctime>

#include <pthread.h>

namespace {

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

stop_on_signal::stop_on_signal(platform::job_control& control)
{
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    waiter_ = std::thread([this, &control, set] {
        // A short wait, so that the job's end is seen without a signal.
        const timespec tick{0, 100'000'000};
        while (!ended_.load()) {
            // The wait gives up after 100 ms, so ended_ is checked about ten times a second.
            const int signal = sigtimedwait(&set, nullptr, &tick);
            if (signal > 0)
                control.stop(signal);
        }
    });
}

stop_on_signal::~stop_on_signal()
{
    // The waiter is joined before the signals are unblocked, so a signal still pending is not
    // delivered with its default action while the waiter could still take it.
    ended_.store(true);
    waiter_.join();
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}
