/*
 * Opens paths as file descriptors and moves bytes with pread and pwrite, repeating short transfers
 * until the length is met or the end is reached. A disk opened with no_buffering also gets an
 * O_DIRECT descriptor, used while buffer, offset and length stay sector-aligned, with the buffered
 * one taking over otherwise. Disk writes are followed by fdatasync. data_from asks the file system
 * for data and holes through SEEK_DATA and SEEK_HOLE.
 */
#include "platform/file_bytes.h"

#include "platform/device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int open_flags(unsigned desired_access)
{
    // Any access that includes generic_write opens read-write; only open_file's create_always can
    // open write-only.
    const bool writing = desired_access & device::generic_write;
    return (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC;
}

// "cannot open /dev/sdb for reading: Permission denied".
opened_bytes cannot_open(const std::string& path, unsigned desired_access, int error)
{
    const std::string why =
        "cannot open " + path +
        (desired_access & device::generic_write ? " for reading and writing" : " for reading");
    // With error 0 the reason carries no strerror text.
    return {nullptr, error, error ? why + ": " + std::strerror(error) : why};
}

bool aligned(const void* buffer, uint64_t offset, size_t length, uint32_t alignment)
{
    // O_DIRECT needs all three on sector boundaries: with 512, offset 4096 and length 1024 pass,
    // while length 1000 does not.
    return reinterpret_cast<uintptr_t>(buffer) % alignment == 0 && offset % alignment == 0 &&
           length % alignment == 0;
}

// A descriptor of `path`, or -1 with errno set; a folder is refused (EISDIR),
// as it holds no bytes to read.
int open_bytes(const std::string& path, int mode)
{
    // The 0644 mode only matters when open_file adds O_CREAT.
    const int fd = ::open(path.c_str(), mode, 0644);
    if (fd < 0)
        return -1;
    struct stat st;
    // A failed fstat keeps its own errno, and a directory becomes EISDIR.
    const int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error == 0)
        return fd;
    ::close(fd);
    // Set after close so that close cannot overwrite the errno cannot_open reports.
    errno = error;
    return -1;
}

ssize_t transfer_once(int fd, bool writing, void* buffer, size_t length, uint64_t offset)
{
    return writing ? ::pwrite(fd, buffer, length, off_t(offset))
                   : ::pread(fd, buffer, length, off_t(offset));
}

} // namespace

opened_bytes file_bytes::open_disk(const std::string& path, unsigned desired_access, unsigned flags,
                                   uint32_t sector_size)
{
    const int fd = open_bytes(path, open_flags(desired_access));
    if (fd < 0)
        return cannot_open(path, desired_access, errno);
    // A refused O_DIRECT open gives -1 and is not an error; the transfers then use the buffered
    // descriptor alone.
    const int direct_fd = (flags & device::no_buffering)
                              ? ::open(path.c_str(), open_flags(desired_access) | O_DIRECT)
                              : -1;
    return {std::unique_ptr<file_bytes>(new file_bytes(fd, direct_fd, sector_size, true)), 0, {}};
}

std::unique_ptr<file_bytes> file_bytes::adopt_disk(int fd, uint32_t sector_size)
{
    return std::unique_ptr<file_bytes>(new file_bytes(fd, -1, sector_size, true));
}

opened_bytes file_bytes::open_file(const std::string& path, unsigned desired_access, unsigned creation)
{
    int mode = open_flags(desired_access);
    // create_always opens read-write when generic_read is asked for and write-only otherwise,
    // creating or truncating the file.
    if (creation == device::create_always)
        mode = (desired_access & device::generic_read ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC |
               O_CLOEXEC;
    const int fd = open_bytes(path, mode);
    if (fd < 0)
        return cannot_open(path, desired_access, errno);
    // Ordinary files take 512 as their sector size and skip fdatasync after writes.
    return {std::unique_ptr<file_bytes>(new file_bytes(fd, -1, 512, false)), 0, {}};
}

file_bytes::~file_bytes()
{
    ::close(fd_);
    if (direct_fd_ >= 0)
        ::close(direct_fd_);
}

bool file_bytes::read_some(uint64_t offset, void* buffer, size_t length, size_t& done)
{
    return transfer(false, offset, buffer, length, done);
}

bool file_bytes::write(uint64_t offset, const void* buffer, size_t length, size_t& done)
{
    // A write whose bytes went out but whose fdatasync failed returns false, with done already
    // set.
    return transfer(true, offset, const_cast<void*>(buffer), length, done) &&
           (!sync_writes_ || ::fdatasync(fd_) == 0);
}

uint64_t file_bytes::size() const
{
    // A failed lseek reports size 0; moving the file position is harmless, as every transfer gives
    // its own offset.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : uint64_t(end);
}

byte_run file_bytes::data_from(uint64_t offset)
{
    // An offset beyond what off_t holds falls back to the base class's answer.
    if (offset > uint64_t(INT64_MAX))
        return byte_source::data_from(offset);
    const off_t data = ::lseek(fd_, off_t(offset), SEEK_DATA);
    // SEEK_DATA gives ENXIO past the last data: offset 10000 in an 8192-byte file yields the empty
    // run {10000, 0}.
    if (data < 0 && errno == ENXIO) // no data from `offset` to the end
        return {std::max(offset, size()), 0};
    // The end of the file counts as a hole, so a file without holes gives one run from the data
    // start to its size.
    const off_t hole = data < 0 ? -1 : ::lseek(fd_, data, SEEK_HOLE);
    if (hole < 0) // the file system cannot tell
        return byte_source::data_from(offset);
    return {uint64_t(data), uint64_t(hole - data)};
}

// The unbuffered descriptor takes the transfer when it meets the alignment,
// the buffered one otherwise or when the unbuffered one refuses it.
bool file_bytes::transfer(bool writing, uint64_t offset, void* buffer, size_t length, size_t& done)
{
    done = 0;
    size_t total = 0;
    // The choice is made afresh on each call; once cleared it stays buffered for the rest of the
    // call.
    bool direct = direct_fd_ >= 0 && aligned(buffer, offset, length, sector_size_);
    while (total < length) {
        const ssize_t n = transfer_once(direct ? direct_fd_ : fd_, writing,
                                        static_cast<char*>(buffer) + total, length - total,
                                        offset + total);
        if (n < 0 && errno == EINTR)
            continue;
        // EINVAL from the O_DIRECT descriptor, as when the device needs a larger alignment than
        // sector_size_, retries the same span buffered.
        if (n < 0 && direct && errno == EINVAL) {
            direct = false;
            continue;
        }
        if (n < 0)
            return false;
        // Zero bytes means the end was reached; done reports the short count and the call still
        // succeeds.
        if (n == 0)
            break;
        total += size_t(n);
        // A partial direct transfer leaves the rest misaligned: 700 bytes done with 512-byte
        // sectors leaves 188 over, so the remainder goes buffered.
        if (direct && total % sector_size_ != 0)
            direct = false;
    }
    done = total;
    return true;
}

} // namespace platform
