#include "recovery/new_file.h"

#include "recovery/safe_name.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int temporary_attempts = 100;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// An empty file under a fresh hidden name in `folder`, created where nothing
// was, so that no link and no file already there is ever written through.
QString create_temporary_file(const QDir& folder)
{
    for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
        const QString path = folder.filePath(
            QStringLiteral(".zorvane-%1.part").arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0')));
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

// `name` made safe (`safe`), numbered from 2 on.
QString numbered_path(const QDir& folder, const QString& safe, qint64 number)
{
    return number == 1 ? destination_path(folder, safe) : folder.filePath(numbered_name(safe, number));
}

// A number above `taken` whose name looks free: in steps that double over
// the names taken, then halving back towards the first free one, so that a
// folder holding a thousand "a (n).txt" costs a few dozen looks, not a
// thousand tries.
qint64 free_number(const QDir& folder, const QString& safe, qint64 taken)
{
    qint64 free = taken + 1;
    for (qint64 step = 1; exists(numbered_path(folder, safe, free)); step *= 2) {
        taken = free;
        free += step;
    }
    while (free - taken > 1) {
        const qint64 middle = taken + (free - taken) / 2;
        (exists(numbered_path(folder, safe, middle)) ? taken : free) = middle;
    }
    return free;
}

// Tries the safe `name`, then "name (2)", "name (3)", ... while `take` fails
// because the name is taken (errno EEXIST). The path taken, or empty.
template <class Take>
QString take_free_name(const QDir& folder, const QString& name, Take take)
{
    const QString safe = safe_file_name(name);
    for (qint64 number = 1;; number = free_number(folder, safe, number)) {
        const QString path = numbered_path(folder, safe, number);
        if (take(native(path)))
            return path;
        if (errno != EEXIST)
            return {};
    }
}

// Gives `from` the name `to` unless `to` exists, as anything at all.
bool rename_without_replacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) // a file system or kernel without it
        return false;
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

bool is_folder_not_link(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString write_new_file(const QDir& folder, const QString& name, const file_writer& write)
{
    const QString temporary = create_temporary_file(folder);
    if (temporary.isEmpty())
        return {};
    QString path;
    if (write(temporary))
        path = take_free_name(folder, name, [&](const QByteArray& to) {
            return rename_without_replacing(native(temporary), to);
        });
    if (path.isEmpty())
        ::unlink(native(temporary).constData());
    return path;
}

QString make_folder(const QDir& parent, const QString& name)
{
    return take_free_name(parent, name, [](const QByteArray& path) {
        if (::mkdir(path.constData(), 0777) == 0)
            return true;
        if (errno != EEXIST)
            return false;
        if (is_folder_not_link(path))
            return true;
        errno = EEXIST;
        return false;
    });
}

bool replace_file(const QString& path, const file_writer& write)
{
    const QString temporary = create_temporary_file(QFileInfo(path).dir());
    if (temporary.isEmpty())
        return false;
    if (write(temporary) && std::rename(native(temporary).constData(), native(path).constData()) == 0)
        return true;
    ::unlink(native(temporary).constData());
    return false;
}
