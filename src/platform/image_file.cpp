/*
 * Writes a disk copy into a file that open() creates and sizes with ftruncate, so the file starts
 * as one hole of the disk's length. write() cuts each block at page boundaries and sends only runs
 * of non-zero pages to write_through, leaving zero pages unwritten. flush() forces what was
 * written to the medium.
 */
#include "platform/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The file system's unit of allocation a hole can leave out.
constexpr uint64_t page = 4096;

bool all_zeros(const uint8_t* bytes, size_t length)
{
    // Byte 0 is zero and each byte equals the next, so every byte is zero.
    return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0);
}

} // namespace

std::unique_ptr<image_file> image_file::open(const std::string& path, uint64_t size, bool empty_first,
                                             std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (empty_first ? O_TRUNC : 0), 0644);
    if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0) {
        error = "cannot write the image " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<image_file>(new image_file(fd, path));
}

image_file::~image_file()
{
    ::close(fd_);
}

std::string image_file::write(uint64_t offset, const uint8_t* bytes, size_t length)
{
    // Pages with data are gathered into one write; all-zero pages end one.
    size_t pending = 0;
    size_t at = 0;
    while (at < length) {
        // Pieces end at page boundaries: offset 1000 with length 8000 gives pieces of 3096, 4096
        // and 808 bytes.
        const size_t piece = size_t(std::min<uint64_t>(length - at, page - (offset + at) % page));
        if (all_zeros(bytes + at, piece)) {
            // A zero page writes the run gathered before it, then starts a new run after it. An
            // empty run writes nothing.
            if (std::string why = write_through(offset + pending, bytes + pending, at - pending); !why.empty())
                return why;
            pending = at + piece;
        }
        at += piece;
    }
    return write_through(offset + pending, bytes + pending, length - pending);
}

std::string image_file::write_through(uint64_t offset, const uint8_t* bytes, size_t length)
{
    size_t written = 0;
    while (written < length) {
        const ssize_t n = ::pwrite(fd_, bytes + written, length - written, off_t(offset + written));
        if (n < 0 && errno == EINTR)
            continue;
        // An n of 0 makes no progress, so it is reported as a full device instead of being looped
        // on.
        if (n <= 0)
            return "cannot write the image " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
        written += size_t(n);
    }
    return {};
}

std::string image_file::flush()
{
    if (::fdatasync(fd_) != 0)
        return "cannot write the image " + path_ + " through: " + std::strerror(errno);
    return {};
}

} // namespace platform
