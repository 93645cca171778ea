// Serves a disk image as the file "disk" of a FUSE mount, failing like a
// worn disk: a read that touches a bad sector fails with EIO, one that
// touches a late sector fails until that sector's k-th try, and every slow
// sector it touches delays it. Reads bypass the page cache, so each reaches
// here at the size it was asked.
//
//   failing_disk IMAGE MOUNTPOINT [--bad S|S-E]... [--late S:K]...
//                [--slow S-E] [--delay-us N] [--log FILE]
//
// Sector numbers are of 512-byte sectors, ranges inclusive. --log appends
// "offset length" for each read asked. Goes into the background once
// mounted; fusermount3 -u ends it.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t sector = 512;

struct failing {
    int fd = -1;
    uint64_t size = 0;
    std::set<uint64_t> bad;
    std::set<uint64_t> slow;
    std::map<uint64_t, unsigned> late; // sector -> the try that reads
    std::map<uint64_t, unsigned> tries;
    unsigned delay_us = 0;
    FILE* log = nullptr;
};

failing disk;

int get_attributes(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/disk") != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = off_t(disk.size);
    return 0;
}

int read_folder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    for (const char* name : {".", "..", "disk"})
        fill(buffer, name, nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int open_file(const char* path, fuse_file_info* fi)
{
    if (std::strcmp(path, "/disk") != 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    fi->direct_io = 1;
    return 0;
}

int read_file(const char*, char* buffer, size_t length, off_t offset, fuse_file_info*)
{
    if (disk.log) {
        std::fprintf(disk.log, "%lld %zu\n", static_cast<long long>(offset), length);
        std::fflush(disk.log);
    }
    if (uint64_t(offset) >= disk.size || length == 0)
        return 0;
    length = size_t(std::min<uint64_t>(length, disk.size - uint64_t(offset)));
    bool failed = false;
    for (uint64_t s = uint64_t(offset) / sector; s <= (uint64_t(offset) + length - 1) / sector; ++s) {
        if (disk.slow.count(s))
            usleep(disk.delay_us);
        const auto late = disk.late.find(s);
        if (late != disk.late.end() && ++disk.tries[s] < late->second)
            failed = true;
        failed = failed || disk.bad.count(s);
    }
    if (failed)
        return -EIO;
    const ssize_t n = pread(disk.fd, buffer, length, offset);
    return n < 0 ? -errno : int(n);
}

// "S" or "S-E".
bool add_range(const char* text, std::set<uint64_t>& to)
{
    unsigned long long first = 0, last = 0;
    const int got = std::sscanf(text, "%llu-%llu", &first, &last);
    if (got < 1)
        return false;
    for (uint64_t s = first; s <= (got == 2 ? last : first); ++s)
        to.insert(s);
    return true;
}

bool add_late(const char* text)
{
    unsigned long long s = 0;
    unsigned k = 0;
    if (std::sscanf(text, "%llu:%u", &s, &k) != 2)
        return false;
    disk.late[s] = k;
    return true;
}

bool read_options(int argc, char** argv)
{
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        const bool ok = option == "--bad"        ? add_range(value, disk.bad)
                        : option == "--slow"     ? add_range(value, disk.slow)
                        : option == "--late"     ? add_late(value)
                        : option == "--delay-us" ? std::sscanf(value, "%u", &disk.delay_us) == 1
                        : option == "--log"      ? (disk.log = std::fopen(value, "a")) != nullptr
                                                 : false;
        if (!ok)
            return false;
    }
    return argc >= 3 && (argc - 3) % 2 == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!read_options(argc, argv)) {
        std::fprintf(stderr, "usage: failing_disk IMAGE MOUNTPOINT [--bad S|S-E]... [--late S:K]... "
                             "[--slow S-E] [--delay-us N] [--log FILE]\n");
        return 2;
    }
    disk.fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (disk.fd < 0 || fstat(disk.fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    disk.size = uint64_t(st.st_size);

    fuse_operations operations{};
    operations.getattr = get_attributes;
    operations.readdir = read_folder;
    operations.open = open_file;
    operations.read = read_file;
    // One thread, so that the tries of a late sector count in order.
    char* fuse_argv[] = {argv[0], const_cast<char*>("-s"), argv[2], nullptr};
    return fuse_main(3, fuse_argv, &operations, nullptr);
}
