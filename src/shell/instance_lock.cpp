/*
 * Keeps one copy running by holding an exclusive, non-blocking flock on a file until the process
 * exits.
 */
#include "shell/instance_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool take_instance_lock(const std::string& runtime_folder)
{
    const std::string path = runtime_folder + "/Zorvane.lock";
    // Never closed: the lock lasts as long as the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // Any other lock error lets the program start.
    const bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return !held_elsewhere;
}
