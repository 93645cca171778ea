/*
 * Opens a path through device::open and keeps only its byte interface. A file's bytes are returned
 * as they are. Anything else is wrapped in window_bytes, so a volume's offset 0 is its base on the
 * disk and nothing past its length is touched. The device handle is closed on every path once its
 * bytes have been moved out.
 */
#include "platform/open_bytes.h"

#include "platform/handle.h"

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// [base, base + length) of the bytes beneath; nothing is read or written
// past its end.
class window_bytes final : public device_bytes {
public:
    window_bytes(std::unique_ptr<device_bytes> bytes, uint64_t base, uint64_t length)
        : bytes_(std::move(bytes)), base_(base), length_(length) {}

    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override
    {
        done = 0;
        // At or past the window's end the read succeeds with nothing; otherwise the request is
        // clipped. Example: length_ 1000, offset 900 and length 200 read 100 bytes at base_ + 900.
        return offset >= length_ || bytes_->read_some(base_ + offset, buffer, within(offset, length), done);
    }
    bool write(uint64_t offset, const void* buffer, size_t length, size_t& done) override
    {
        done = 0;
        // A write must fit the window whole; one that crosses the end fails before anything is
        // written.
        return within(offset, length) == length && bytes_->write(base_ + offset, buffer, length, done);
    }
    uint64_t size() const override { return length_; }
    uint32_t sector_size() const override { return bytes_->sector_size(); }
    byte_run data_from(uint64_t offset) override
    {
        if (offset >= length_)
            return {offset, 0};
        // Maps the run found beneath back into window offsets and clips it to the window. Example:
        // base_ 100, length_ 50 and a run at 120 of 100 bytes give first 20 and end 50, so the
        // result is {20, 30}.
        const byte_run run = bytes_->data_from(base_ + offset);
        const uint64_t first = std::min(run.offset - base_, length_);
        const uint64_t end = std::min(run.offset - base_ + std::min(run.length, length_), length_);
        return {first, end - first};
    }

private:
    // How many bytes of a request lie inside the window; 0 from its end on.
    size_t within(uint64_t offset, size_t length) const
    {
        return offset >= length_ ? 0 : size_t(std::min<uint64_t>(length, length_ - offset));
    }

    std::unique_ptr<device_bytes> bytes_;
    uint64_t base_;
    uint64_t length_;
};

} // namespace

opened_bytes open_bytes(const std::string& path, unsigned desired_access, unsigned flags, unsigned creation)
{
    opened_bytes opened;
    device::handle* h = device::open(path, desired_access, flags, creation);
    if (!h || !h->bytes) {
        // No handle gives EIO with the device's own message; a handle without bytes gives EINVAL.
        opened.error = h ? EINVAL : EIO;
        opened.why = h ? path + ": opened for queries only" : device::last_open_error();
        device::close(h);
        return opened;
    }
    if (h->kind == device::handle::file)
        opened.bytes = std::move(h->bytes);
    else
        opened.bytes = std::make_unique<window_bytes>(std::move(h->bytes), h->base, h->length);
    device::close(h);
    return opened;
}

} // namespace platform
