/*
 * Serves in-memory disks as device handles. The constructor moves each memory_disk into shared
 * storage. disks() lists them by name, and find matches an entry's backing against those names.
 * open returns a memory_bytes that holds the same shared disk, so its reads and writes go straight
 * to the vector, and a change made through bytes(number) is seen by handles already open.
 */
#include "platform/memory_backend.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

class memory_bytes final : public device_bytes {
public:
    explicit memory_bytes(std::shared_ptr<memory_disk> disk) : disk_(std::move(disk)) {}

    // Always succeeds: at or past the end `done` is 0, and near the end the read comes back short.
    // Example: with 1024 bytes, offset 1000 and length 100 give done 24.
    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override
    {
        const std::vector<uint8_t>& bytes = disk_->bytes;
        done = offset < bytes.size() ? std::min<uint64_t>(length, bytes.size() - offset) : 0;
        if (done)
            std::memcpy(buffer, bytes.data() + offset, done);
        return true;
    }
    bool write(uint64_t offset, const void* buffer, size_t length, size_t& done) override
    {
        std::vector<uint8_t>& bytes = disk_->bytes;
        done = 0;
        // A write that would pass the end fails as a whole with `done` 0; comparing against size
        // minus offset keeps offset plus length from overflowing.
        if (offset > bytes.size() || length > bytes.size() - offset)
            return false; // a disk does not grow
        if (length)
            std::memcpy(bytes.data() + offset, buffer, length);
        done = length;
        return true;
    }
    uint64_t size() const override { return disk_->bytes.size(); }
    uint32_t sector_size() const override { return disk_->sector_size; }

private:
    std::shared_ptr<memory_disk> disk_;
};

} // namespace

// The order is kept, so `number` in bytes() is the position in the vector given here.
memory_backend::memory_backend(std::vector<memory_disk> disks)
{
    for (memory_disk& disk : disks)
        disks_.push_back(std::make_shared<memory_disk>(std::move(disk)));
}

const std::vector<uint8_t>& memory_backend::bytes(size_t number) const
{
    // A number past the last disk throws std::out_of_range from at().
    return disks_.at(number)->bytes;
}

std::vector<uint8_t>& memory_backend::bytes(size_t number)
{
    return disks_.at(number)->bytes;
}

std::shared_ptr<memory_disk> memory_backend::find(const disk_entry& disk) const
{
    // With duplicate names the first disk wins.
    for (const auto& d : disks_)
        if (d->name == disk.backing)
            return d;
    return nullptr;
}

std::vector<disk_entry> memory_backend::disks() const
{
    std::vector<disk_entry> entries;
    // The disk's name fills both string fields of the entry, so find can match it again later.
    for (const auto& d : disks_)
        entries.push_back({d->name, d->sector_size, true, d->name});
    return entries;
}

bool memory_backend::disk_size(const disk_entry& disk, uint64_t& size) const
{
    const auto d = find(disk);
    if (!d)
        return false;
    size = d->bytes.size();
    return true;
}

bool memory_backend::check_verify(const disk_entry& disk) const
{
    // Every disk that exists passes the check, and is_writable answers the same way.
    return find(disk) != nullptr;
}

bool memory_backend::is_writable(const disk_entry& disk) const
{
    return find(disk) != nullptr;
}

// Access and flags are ignored; a name that matches no disk gives ENOENT.
opened_bytes memory_backend::open(const disk_entry& disk, unsigned, unsigned) const
{
    const auto d = find(disk);
    if (!d)
        return {nullptr, ENOENT, disk.backing + ": no such disk in memory"};
    return {std::make_unique<memory_bytes>(d), 0, {}};
}

} // namespace platform
