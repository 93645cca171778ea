#include "platform/udisks_open.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

namespace platform {

namespace {

// polkit may be waiting for the user to type a password.
constexpr int reply_timeout_ms = 5 * 60 * 1000;

// udisks2's object of the block device /dev/<name>: bytes other than letters,
// digits and '_' of the name are written "_<hex>".
QString block_object(const std::string& node)
{
    QString path = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
    for (const unsigned char c : std::filesystem::path(node).filename().string())
        path += std::isalnum(c) || c == '_' ? QString(QChar(c)) : QString::asprintf("_%02x", c);
    return path;
}

} // namespace

udisks_reply udisks_open(const std::string& node, bool writable)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {-1, "the system bus cannot be reached", false};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.UDisks2"), block_object(node),
        QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("OpenDevice"));
    call << QString::fromLatin1(writable ? "rw" : "r") << QVariantMap();
    call.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = bus.call(call, QDBus::Block, reply_timeout_ms);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {-1, reply.errorMessage().toStdString(),
                reply.errorName().startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized"))};
    const auto given = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0));
    if (!given.isValid())
        return {-1, "udisks2 answered without a file descriptor", false};
    // `given` closes its own descriptor when it goes.
    const int fd = ::fcntl(given.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return {-1, std::strerror(errno), false};
    return {fd, {}, false};
}

} // namespace platform
