// Disks held in memory, for tests: each a name, its bytes and a sector size.
// Their volumes are found as an image's are, from the partition table in the
// bytes. Writes through device handles change the bytes.
#pragma once

#include "platform/table_backend.h"

namespace platform {

struct memory_disk {
    std::string name; // stands where an image's path would: distinct for each disk
    std::vector<uint8_t> bytes;
    uint32_t sector_size = 512;
};

class memory_backend final : public table_backend {
public:
    explicit memory_backend(std::vector<memory_disk> disks);

    // The bytes of disk `number` as they are now, and to change in place
    // (a fuzzer's next input); open handles see the change.
    const std::vector<uint8_t>& bytes(size_t number) const;
    std::vector<uint8_t>& bytes(size_t number);

    std::vector<disk_entry> disks() const override;
    bool disk_size(const disk_entry& disk, uint64_t& size) const override;
    bool check_verify(const disk_entry& disk) const override;
    bool is_writable(const disk_entry& disk) const override;
    opened_bytes open(const disk_entry& disk, unsigned desired_access, unsigned flags) const override;

private:
    // Null when no disk has that name.
    std::shared_ptr<memory_disk> find(const disk_entry& disk) const;

    // Shared with the open handles, which may outlive the backend.
    std::vector<std::shared_ptr<memory_disk>> disks_;
};

} // namespace platform
