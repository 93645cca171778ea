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

// Tries the safe `name`, then "name (2)", "name (3)", ... while `take` fails
// because the name is taken (errno EEXIST). The path taken, or empty.
template <class Take>
QString take_free_name(const QDir& folder, const QString& name, Take take)
{
    QString path = destination_path(folder, name);
    for (int number = 2; !take(native(path)); ++number) {
        if (errno != EEXIST)
            return {};
        path = folder.filePath(numbered_name(safe_file_name(name), number));
    }
    return path;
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
