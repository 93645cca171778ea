// The thread under every engine and the export: a QThread whose wait() also
// waits until the thread has exited. Qt 6.4 reports a thread's end through
// its own futex-based mutex, which ThreadSanitizer cannot see, so without
// this everything the thread wrote looks unordered with what follows
// QThread::wait(). The thread reports its exit here, after Qt's own end of
// the thread, through a standard mutex that the sanitizer does see.
#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <climits>
#include <condition_variable>
#include <mutex>

class recovery_thread_c : public QThread {
public:
    explicit recovery_thread_c(QObject* parent = nullptr);
    // Waits for the thread's exit, which still reaches this object.
    ~recovery_thread_c() override;

    // QThread::wait, then, when that succeeded, until the thread has exited.
    // Hides QThread::wait: call it through this class or one derived from it.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool wait(unsigned long milliseconds)
    {
        return wait(milliseconds == ULONG_MAX ? QDeadlineTimer(QDeadlineTimer::Forever)
                                              : QDeadlineTimer(qint64(milliseconds)));
    }

private:
    struct exit_notice;
    void entered(); // on the thread, as it starts
    void left();    // on the thread, as it exits
    void wait_for_exit();

    std::mutex mutex_;
    std::condition_variable exited_;
    int live_ = 0; // threads started and not yet exited
};
