#include "failing_disk.h"

#include "platform/device_table.h"
#include "platform/memory_backend.h"

namespace {

constexpr uint64_t sector = 512;

class failing_bytes final : public platform::device_bytes {
public:
    failing_bytes(std::unique_ptr<platform::device_bytes> inner, uint64_t bad_first, uint64_t bad_end)
        : inner_(std::move(inner)), bad_first_(bad_first * sector), bad_end_(bad_end * sector) {}

    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override
    {
        done = 0;
        if (offset < bad_end_ && offset + length > bad_first_)
            return false;
        return inner_->read_some(offset, buffer, length, done);
    }
    bool write(uint64_t offset, const void* buffer, size_t length, size_t& done) override
    {
        return inner_->write(offset, buffer, length, done);
    }
    uint64_t size() const override { return inner_->size(); }
    uint32_t sector_size() const override { return inner_->sector_size(); }

private:
    std::unique_ptr<platform::device_bytes> inner_;
    uint64_t bad_first_;
    uint64_t bad_end_;
};

class failing_backend final : public platform::device_backend {
public:
    failing_backend(std::vector<uint8_t> bytes, uint64_t bad_first, uint64_t bad_end)
        : inner_({{"failing", std::move(bytes), 512}}), bad_first_(bad_first), bad_end_(bad_end) {}

    std::vector<platform::disk_entry> disks() const override { return inner_.disks(); }
    bool disk_size(const platform::disk_entry& disk, uint64_t& size) const override
    {
        return inner_.disk_size(disk, size);
    }
    std::vector<platform::volume_entry> volumes() const override { return inner_.volumes(); }
    bool check_verify(const platform::disk_entry& disk) const override { return inner_.check_verify(disk); }
    bool is_writable(const platform::disk_entry& disk) const override { return inner_.is_writable(disk); }
    platform::table_reread reread_partition_table(const platform::disk_entry& disk) const override
    {
        return inner_.reread_partition_table(disk);
    }
    bool free_space(const platform::volume_entry& volume, const std::string& mount_path,
                    uint64_t& total_bytes, uint64_t& free_bytes) const override
    {
        return inner_.free_space(volume, mount_path, total_bytes, free_bytes);
    }
    bool file_system(const platform::volume_entry& volume, platform::detail::fs_info& info) const override
    {
        return inner_.file_system(volume, info);
    }
    std::string changed_since_listing(const platform::disk_entry& disk) const override
    {
        return inner_.changed_since_listing(disk);
    }
    std::unique_ptr<platform::device_backend> listed_again() const override { return nullptr; }
    platform::opened_bytes open(const platform::disk_entry& disk, unsigned desired_access,
                                unsigned flags) const override
    {
        platform::opened_bytes opened = inner_.open(disk, desired_access, flags);
        if (opened.bytes)
            opened.bytes = std::make_unique<failing_bytes>(std::move(opened.bytes), bad_first_, bad_end_);
        return opened;
    }

private:
    platform::memory_backend inner_;
    uint64_t bad_first_;
    uint64_t bad_end_;
};

} // namespace

void use_failing_disk(std::vector<uint8_t> bytes, uint64_t bad_first, uint64_t bad_end)
{
    platform::set_backend(std::make_unique<failing_backend>(std::move(bytes), bad_first, bad_end));
}
