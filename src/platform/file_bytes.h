// The bytes of an image file, a block device or an ordinary file through
// file descriptors: a buffered one, and for unbuffered disk opens an O_DIRECT
// one used for the transfers that meet its alignment.
#pragma once

#include "platform/device_bytes.h"

#include <memory>
#include <string>

namespace platform {

class file_bytes final : public device_bytes {
public:
    // A disk's backing opened with device::open's access and flags; writes
    // reach the medium before they return.
    static opened_bytes open_disk(const std::string& path, unsigned desired_access, unsigned flags,
                                  uint32_t sector_size);
    // A disk's descriptor another process opened for us, now ours: transfers
    // stay buffered, as it cannot be opened again unbuffered; writes reach
    // the medium before they return.
    static std::unique_ptr<file_bytes> adopt_disk(int fd, uint32_t sector_size);
    // An ordinary file, created or emptied for device::create_always; a
    // folder is refused.
    static opened_bytes open_file(const std::string& path, unsigned desired_access, unsigned creation);
    ~file_bytes() override;
    file_bytes(const file_bytes&) = delete;
    file_bytes& operator=(const file_bytes&) = delete;

    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override;
    bool write(uint64_t offset, const void* buffer, size_t length, size_t& done) override;
    uint64_t size() const override;
    uint32_t sector_size() const override { return sector_size_; }
    // Where the file system keeps the file's holes, as it tells them.
    byte_run data_from(uint64_t offset) override;

private:
    file_bytes(int fd, int direct_fd, uint32_t sector_size, bool sync_writes)
        : fd_(fd), direct_fd_(direct_fd), sector_size_(sector_size), sync_writes_(sync_writes) {}
    bool transfer(bool writing, uint64_t offset, void* buffer, size_t length, size_t& done);

    int fd_;
    int direct_fd_; // -1 when not asked for or refused
    uint32_t sector_size_;
    bool sync_writes_;
};

} // namespace platform
