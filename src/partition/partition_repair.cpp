#include "partition/partition_repair.h"

#include <QMutexLocker>

partition_repair_c::partition_repair_c(QObject* parent) : QThread(parent)
{
    static const int registered = qRegisterMetaType<partition_item_s>("partition_item_s");
    (void)registered;
}

partition_repair_c::~partition_repair_c()
{
    stop();
}

int partition_repair_c::set_drive(const drive_item_s& drive)
{
    if (isRunning())
        return -1;
    drive_ = drive;
    return 0;
}

void partition_repair_c::keep_state_in(const std::string& path)
{
    checkpoint_.emplace(path, search_state_kind, search_state_version);
}

void partition_repair_c::run()
{
    clear_found();
    job_.set_progress(0.0);
    if (drive_)
        scan(*drive_);
}

void partition_repair_c::stop()
{
    // Both this and start() run on the owner's thread, so clearing the stop
    // after the wait cannot swallow the stop of a later run; the progress
    // stays where the search stopped.
    job_.stop(1);
    wait();
    job_.stop(0);
}

QList<partition_item_s> partition_repair_c::found() const
{
    QMutexLocker lock(&found_mutex_);
    // A list of its own: with one shared, the worker's next append could move
    // items out from under the reader, since QList tests for sharing with a
    // relaxed load that orders nothing.
    return QList<partition_item_s>(found_.cbegin(), found_.cend());
}

qsizetype partition_repair_c::found_count() const
{
    QMutexLocker lock(&found_mutex_);
    return found_.size();
}

void partition_repair_c::clear_found()
{
    QMutexLocker lock(&found_mutex_);
    found_.clear();
}

void partition_repair_c::append_found(const partition_item_s& partition)
{
    {
        QMutexLocker lock(&found_mutex_);
        found_.append(partition);
    }
    emit partition_found();
}
