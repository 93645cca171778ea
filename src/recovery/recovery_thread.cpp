#include "recovery/recovery_thread.h"

// Destroyed when the thread exits (C++ thread-local destructors run after the
// thread function, and so after Qt's own end of the thread, has returned).
struct recovery_thread_c::exit_notice {
    recovery_thread_c* owner = nullptr;
    ~exit_notice()
    {
        if (owner)
            owner->left();
    }
};

recovery_thread_c::recovery_thread_c(QObject* parent) : QThread(parent)
{
    connect(this, &QThread::started, this, [this] { entered(); }, Qt::DirectConnection);
}

recovery_thread_c::~recovery_thread_c()
{
    wait_for_exit();
}

void recovery_thread_c::entered()
{
    thread_local exit_notice notice;
    notice.owner = this;
    std::lock_guard lock(mutex_);
    ++live_;
}

void recovery_thread_c::left()
{
    // Notified under the mutex: the waiter may destroy this object as soon as
    // it has the mutex back.
    std::lock_guard lock(mutex_);
    --live_;
    exited_.notify_all();
}

bool recovery_thread_c::wait(QDeadlineTimer deadline)
{
    if (!QThread::wait(deadline))
        return false;
    // The thread has ended its run: only its exit is left, a moment away.
    wait_for_exit();
    return true;
}

void recovery_thread_c::wait_for_exit()
{
    std::unique_lock lock(mutex_);
    exited_.wait(lock, [this] { return live_ == 0; });
}
