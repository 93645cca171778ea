/*
 * Checks progress_figures, which turns bytes done, bytes total and elapsed milliseconds into a
 * share, a rate and the time left, case by case; for example 25 MiB of 100 MiB in 5000 ms is
 * 5.00M/s, so the remaining 75 MiB takes 15 s, shown as "0:15".
 */
#include "cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(cli_progress, figures_give_share_rate_and_time_left)
{
    // mib is uint64_t, so 4096 * mib (2^32) is computed in 64 bits rather than overflowing int.
    constexpr uint64_t mib = 1 << 20;
    const struct {
        uint64_t done;
        uint64_t total;
        int64_t elapsed_ms;
        const char* figures;
    } rows[] = {
        {0, 100 * mib, 0, "  0.0%  -/s  --:-- left"},
        {0, 100 * mib, 5000, "  0.0%  -/s  --:-- left"},      // no rate yet
        {10 * mib, 100 * mib, 0, " 10.0%  -/s  --:-- left"},  // no time yet
        {25 * mib, 100 * mib, 5000, " 25.0%  5.00M/s  0:15 left"},
        {50 * mib, 100 * mib, 2000, " 50.0%  25.00M/s  0:02 left"},
        {1 * mib, 4096 * mib, 1000, "  0.0%  1024.00K/s  1:08:15 left"},
        {100 * mib, 100 * mib, 4000, "100.0%  25.00M/s  0:00 left"},
        {200 * mib, 100 * mib, 4000, "100.0%  25.00M/s  0:00 left"}, // never past the end
        {0, 0, 1000, "  0.0%  -/s  --:-- left"},
        {3 * 1024, 7 * 1024, 3000, " 42.9%  1024B/s  0:04 left"},
    };
    // The streamed values name the failing row, since the table has no trace of its own.
    for (const auto& r : rows)
        EXPECT_EQ(progress_figures(r.done, r.total, r.elapsed_ms).toStdString(), r.figures)
            << r.done << " of " << r.total << " in " << r.elapsed_ms << " ms";
}

} // namespace
