/*
 * Builds a progress line on standard error: a share done, a rate and the time left, redrawn in
 * place. The figures come from progress_figures, and progress_line draws them only when asked for
 * and standard error is a terminal. Its destructor ends the line with a newline, but only once
 * something was shown.
 */
#include "cli/progress.h"

#include "cli/output.h"
#include "disk/format_size.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

QString progress_figures(uint64_t done, uint64_t total, int64_t elapsed_ms)
{
    // done is capped at total, so overshoot never shows more than 100%, and a zero total shows
    // 0.0%.
    done = std::min(done, total);
    const double share = total ? 100.0 * double(done) / double(total) : 0.0;
    if (done == 0 || elapsed_ms <= 0)
        return QString::asprintf("%5.1f%%  -/s  --:-- left", share);
    const double per_second = double(done) * 1000.0 / double(elapsed_ms);
    // Remaining bytes over the rate, rounded: 50 bytes left at 25 bytes a second gives 2.5, which
    // becomes 2 seconds.
    const auto left = uint64_t(double(total - done) / per_second + 0.5);
    return QString::asprintf("%5.1f%%  ", share) + format_size(uint64_t(per_second)) + QStringLiteral("/s  ") +
           duration_text(left) + QStringLiteral(" left");
}

progress_line::progress_line(bool wanted) : terminal_(wanted && isatty(STDERR_FILENO) == 1)
{
    clock_.start();
}

progress_line::~progress_line()
{
    // The newline moves later output off the redrawn line.
    if (shown_)
        std::fputc('\n', stderr);
}

void progress_line::show(const QString& what, uint64_t done, uint64_t total, const QString& counts)
{
    if (!terminal_)
        return;
    const QString text = what + QStringLiteral(": ") + progress_figures(done, total, clock_.elapsed()) +
                         QStringLiteral("  ") + counts;
    // "\r\033[K" returns to the start of the line and erases it, so a shorter text leaves nothing
    // behind.
    std::fprintf(stderr, "\r\033[K%s", visible_text(text).toLocal8Bit().constData());
    std::fflush(stderr);
    shown_ = true;
}
