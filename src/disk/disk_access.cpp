#include "disk/disk_access.h"

#include "platform/device.h"

QString open_failure()
{
    const std::string why = platform::device::last_open_error();
    return why.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(why);
}

QString cannot_read_disk(const QString& path)
{
    return QStringLiteral("cannot open %1 for reading%2").arg(path, open_failure());
}

QString disk_read_refusal(const QString& path)
{
    namespace device = platform::device;
    device::handle* h = device::open(path.toStdString(), device::generic_read, device::no_buffering);
    if (!h)
        return cannot_read_disk(path);
    device::close(h);
    return {};
}
