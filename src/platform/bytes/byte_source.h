// Where bytes come from: a disk, a volume, a file, or memory in tests and
// fuzzing. Every reader of on-disk structures reads through this one contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace platform {

// A stretch of a source, in bytes.
struct byte_run {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool operator==(const byte_run&) const = default;
};

class byte_source {
public:
    // What a device that does not tell its length reports: only reading
    // finds its end.
    static constexpr uint64_t unknown_size = UINT64_MAX;

    virtual ~byte_source() = default;
    // Reads exactly `length` bytes at `offset`; false when any of them cannot
    // be read, a range past the end included.
    virtual bool read(uint64_t offset, void* buffer, size_t length) = 0;
    // Bytes the source holds, or `unknown_size`.
    virtual uint64_t size() const = 0;
    // Logical sector size of the device beneath.
    virtual uint32_t sector_size() const { return 512; }
    // The bytes at `offset` in place, with `length` set to how many follow
    // there, while the source holds them in memory; else null and 0.
    virtual const uint8_t* view(uint64_t offset, size_t& length)
    {
        (void)offset;
        length = 0;
        return nullptr;
    }
    // The first stretch at or after `offset` that may hold data: it begins
    // at `offset` or where a hole ends (bytes never written, that read as
    // zeros) and runs to the next hole or the end; empty at the end when none
    // follows. A source that cannot tell holds data all through.
    virtual byte_run data_from(uint64_t offset)
    {
        return {offset, offset < size() ? size() - offset : 0};
    }
    // Another reader of the same bytes, for a second thread to read beside
    // this one; null where the source offers none.
    virtual std::unique_ptr<byte_source> another_reader() { return nullptr; }
};

// Bytes in memory as a source: tests, fuzzing, and data already read.
class memory_source final : public byte_source {
public:
    explicit memory_source(std::span<const uint8_t> bytes, uint32_t sector = 512)
        : bytes_(bytes), sector_(sector) {}

    bool read(uint64_t offset, void* buffer, size_t length) override
    {
        if (offset > bytes_.size() || length > bytes_.size() - offset)
            return false;
        if (length)
            std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }
    uint64_t size() const override { return bytes_.size(); }
    uint32_t sector_size() const override { return sector_; }
    const uint8_t* view(uint64_t offset, size_t& length) override
    {
        length = offset < bytes_.size() ? bytes_.size() - size_t(offset) : 0;
        return length ? bytes_.data() + offset : nullptr;
    }
    std::unique_ptr<byte_source> another_reader() override
    {
        return std::make_unique<memory_source>(bytes_, sector_);
    }

private:
    std::span<const uint8_t> bytes_;
    uint32_t sector_;
};

} // namespace platform
