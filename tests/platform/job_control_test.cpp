/*
 * Checks job_control from a step thread and the calling thread. A paused job's go_on blocks until
 * set_paused(false) lets it return true or stop lets it return false. A nonzero stop code makes
 * go_on false until stop(0) takes it back. clear resets the pause, the stop code and the progress.
 */
#include "platform/job_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using platform::job_control;

// A paused job's step waits, whatever comes first of a resume and a stop;
// it goes on after a resume and ends after a stop.
TEST(job_control, a_paused_step_waits_for_a_resume_or_a_stop)
{
    struct case_t {
        const char* name;
        std::function<void(job_control&)> then;
        bool goes_on;
    };
    const case_t cases[] = {
        {"resumed", [](job_control& job) { job.set_paused(false); }, true},
        {"stopped", [](job_control& job) { job.stop(3); }, false},
    };
    for (const case_t& c : cases) {
        job_control job;
        job.set_paused(true);
        std::atomic<bool> returned{false};
        bool went_on = false;
        std::thread step([&] {
            went_on = job.go_on();
            returned.store(true);
        });
        // Fifty milliseconds gives the step thread time to reach go_on; had go_on not waited,
        // returned would already be true.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(returned.load()) << c.name << ": a paused step goes on by itself";
        c.then(job);
        step.join();
        EXPECT_EQ(went_on, c.goes_on) << c.name;
    }
}

TEST(job_control, a_stop_holds_until_taken_back_and_clear_forgets_all)
{
    job_control job;
    EXPECT_TRUE(job.go_on());
    job.set_progress(0.5);
    job.stop(2);
    EXPECT_FALSE(job.go_on());
    EXPECT_EQ(job.stop_code(), 2);
    // stop(0) takes the stop back: go_on is true again, and the 0.5 progress set before the stop
    // is kept.
    job.stop(0);
    EXPECT_TRUE(job.go_on());
    EXPECT_EQ(job.progress(), 0.5);
    // Paused and stopped together, then cleared: clear undoes both and sets the progress back to
    // 0.
    job.set_paused(true);
    job.stop(1);
    job.clear();
    EXPECT_FALSE(job.paused());
    EXPECT_EQ(job.stop_code(), 0);
    EXPECT_EQ(job.progress(), 0.0);
    EXPECT_TRUE(job.go_on());
}
