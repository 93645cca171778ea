/*
 * Turns the platform's record of the last failed open into message text. disk_read_refusal tests
 * whether a disk can be read by opening it unbuffered and letting the result go.
 */
#include "disk/disk_access.h"

#include "platform/open_bytes.h"

QString open_failure()
{
    const std::string why = platform::device::last_open_error();
    // An empty reason gives an empty string, so messages then end right after the path.
    return why.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(why);
}

QString cannot_read_disk(const QString& path)
{
    return QStringLiteral("cannot open %1 for reading%2").arg(path, open_failure());
}

QString disk_read_refusal(const QString& path)
{
    namespace device = platform::device;
    const platform::opened_bytes opened =
        platform::open_bytes(path.toStdString(), device::generic_read, device::no_buffering);
    return opened.bytes ? QString() : cannot_read_disk(path);
}
