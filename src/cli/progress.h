// The progress line of a long command on standard error.
#pragma once

#include "disk/duration_text.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>

// "  42.0%  12.50M/s  1:05 left": the share of `total` done, the bytes done
// per second so far and the time left at that rate ("--:--" before there
// is a rate).
QString progress_figures(uint64_t done, uint64_t total, int64_t elapsed_ms);

// A progress line redrawn in place, only when `wanted` and standard error
// is a terminal; timed from its construction.
class progress_line {
public:
    explicit progress_line(bool wanted);
    ~progress_line();
    // "<what>: <figures>  <counts>"
    void show(const QString& what, uint64_t done, uint64_t total, const QString& counts);

private:
    bool terminal_;
    bool shown_ = false;
    QElapsedTimer clock_;
};
