/*
 * Replaces a file by writing the bytes to path + ".new", syncing that file, renaming it over the
 * path and syncing the folder. It returns an empty string on success, or a message built from
 * errno at the failing step.
 */
#include "platform/replace_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::string failure(const std::string& action, const std::string& what, const std::string& path)
{
    // Reads errno at call time, so it must come right after the failing call.
    return "cannot " + action + " " + what + " " + path + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted writes are retried; a write of 0 bytes counts as failure, so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The rename reaches the medium only with the folder that holds it.
bool sync_folder(const std::string& path)
{
    // A bare file name has no parent, so the current folder is synced.
    std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

std::string replace_file(const std::string& path, std::string_view bytes, const std::string& what)
{
    const std::string temporary = path + ".new";
    // Any earlier ".new" file is truncated and reused.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure("write", what, temporary);
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    // errno is saved before close can change it, so the message names the write or sync failure.
    const int write_error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        errno = write_error;
        return failure("write", what, temporary);
    }
    // When the rename fails, the temporary file is left in place.
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failure("replace", what, path);
    // At this point the file has already been replaced; only the folder sync failed.
    if (!sync_folder(path))
        return failure("sync the folder of", what, path);
    return {};
}

} // namespace platform
