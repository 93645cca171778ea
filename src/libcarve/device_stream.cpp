#include "libcarve/device_stream.h"

#include "platform/aligned_buffer.h"
#include "platform/open_bytes.h"
#include "platform/sector_reads.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace libcarve {

namespace {

constexpr size_t far_chunk = 1u << 20;
constexpr size_t far_first_read = 4u << 10;

constexpr size_t huge_page = 2u << 20;

// Block buffers on huge-page boundaries, with huge pages asked for: the
// kernel pins them far faster for unbuffered reads.
uint8_t* transfer_buffer(size_t size)
{
    const size_t alignment = size % huge_page == 0 ? huge_page : platform::transfer_alignment;
    auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(alignment, size));
    if (buffer && alignment == huge_page)
        ::madvise(buffer, size, MADV_HUGEPAGE);
    return buffer;
}

// Buffers outlive a scan for the next one: fresh memory costs more to
// touch the first time than the reads into it.
class kept_buffers {
public:
    kept_buffers(size_t size, size_t most) : size_(size), most_(most) {}
    platform::aligned_buffer take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!kept_.empty()) {
                platform::aligned_buffer b = std::move(kept_.back());
                kept_.pop_back();
                return b;
            }
        }
        return platform::aligned_buffer(transfer_buffer(size_));
    }
    void give(platform::aligned_buffer b)
    {
        std::lock_guard lock(mutex_);
        if (b && kept_.size() < most_)
            kept_.push_back(std::move(b));
    }

private:
    const size_t size_, most_;
    std::mutex mutex_;
    std::vector<platform::aligned_buffer> kept_;
};

kept_buffers& block_buffers()
{
    static kept_buffers buffers(device_stream::block_size, device_stream::blocks_in_hand);
    return buffers;
}

// Far buffers: two for each walking thread (one read ahead), and a few to spare.
kept_buffers& far_buffers()
{
    static kept_buffers buffers(far_chunk, 6);
    return buffers;
}

std::unique_ptr<platform::device_bytes> open_device(const std::string& path)
{
    return platform::open_bytes(path, platform::device::generic_read, platform::device::no_buffering).bytes;
}

// Fills `buffer` from `offset`, up to `length` bytes or the device's end; the
// bytes filled. A sector that cannot be read is zeros, counted in
// `unreadable`, and the reading goes on after it.
size_t read_at(platform::device_bytes& device, uint64_t offset, uint8_t* buffer, size_t length,
               uint64_t& unreadable)
{
    const platform::sectors_read read = platform::read_sectors(device, offset, buffer, length);
    for (const platform::byte_run& run : read.unreadable)
        unreadable += run.length / device.sector_size();
    return read.length;
}

} // namespace

device_stream::~device_stream()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    for (slot& s : slots_)
        block_buffers().give(std::move(s.data));
}

bool device_stream::open(const std::string& path)
{
    path_ = path;
    sequential_ = open_device(path);
    if (!sequential_)
        return false;
    size_ = sequential_->size();
    if (size_ != unknown_size)
        end_ = (size_ + block_size - 1) / block_size;
    // One buffer now, the others when walks lag behind enough to need them:
    // fresh memory costs more than the reads it would spare.
    slots_.resize(blocks_in_hand);
    slots_[0].data = block_buffers().take();
    if (!slots_[0].data)
        return false;
    thread_ = std::thread(&device_stream::read_ahead, this);
    return true;
}

size_t device_stream::load(platform::device_bytes* device, uint64_t index, uint8_t* data)
{
    size_t wanted = block_size;
    if (size_ != unknown_size)
        wanted = size_t(std::min<uint64_t>(block_size, size_ - index * block_size));
    uint64_t unreadable = 0;
    size_t got = device ? read_at(*device, index * block_size, data, wanted, unreadable) : 0;
    unreadable_.fetch_add(unreadable, std::memory_order_relaxed);
    if (got < wanted && size_ != unknown_size) {
        // A device that ends before its size reads as zeros there.
        std::memset(data + got, 0, wanted - got);
        got = wanted;
    }
    return got;
}

void device_stream::loaded(slot& s, uint64_t index, size_t length)
{
    s.loading = false;
    s.length = length;
    if (length < block_size && end_ > index + 1)
        end_ = length == 0 ? index : index + 1;
    changed_.notify_all();
}

device_stream::slot* device_stream::holding(uint64_t index)
{
    for (slot& s : slots_)
        if (s.block == index)
            return &s;
    return nullptr;
}

device_stream::slot* device_stream::free_slot()
{
    // A buffer the scan has passed and no walk reads in place: one whose
    // walks are all settled, else a new one, else the newest block; the
    // oldest block with walks to come is kept for them longest.
    slot* best = nullptr;
    auto rank = [&](const slot& s) {
        if (s.data && (s.block == UINT64_MAX || s.block < keep_))
            return std::pair<int, uint64_t>{3, s.block + 1};
        if (!s.data)
            return std::pair<int, uint64_t>{2, 0};
        return std::pair<int, uint64_t>{s.block == keep_ ? 0 : 1, s.block};
    };
    for (slot& s : slots_) {
        const bool passed = s.block == UINT64_MAX || s.block < current_;
        if (!passed || s.loading || s.pins || s.unusable)
            continue;
        if (!best || rank(s) > rank(*best))
            best = &s;
    }
    if (best && !best->data) {
        best->data = block_buffers().take();
        if (!best->data) {
            best->unusable = true;
            return free_slot();
        }
    }
    return best;
}

bool device_stream::coming(uint64_t index) const
{
    return index >= current_ && index < current_ + blocks_ahead && index < end_;
}

void device_stream::read_ahead()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        slot* s = nullptr;
        changed_.wait(lock, [&] {
            if (quit_)
                return true;
            while (holding(next_)) // read by the scan itself, or already here
                ++next_;
            return coming(next_) && (s = free_slot()) != nullptr;
        });
        if (quit_)
            return;
        const uint64_t index = next_++;
        s->block = index;
        s->loading = true;
        lock.unlock();
        const size_t length = load(sequential_.get(), index, s->data.get());
        lock.lock();
        loaded(*s, index, length);
    }
}

const device_stream::slot* device_stream::wait_for(uint64_t index, std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        if (index >= end_)
            return nullptr;
        slot* s = holding(index);
        if (s && !s->loading)
            return s;
        if (s) {
            changed_.wait(lock);
            continue;
        }
        // Not started yet: reading it here beats waiting for the read-ahead
        // thread to be scheduled.
        s = free_slot();
        if (!s) {
            changed_.wait(lock);
            continue;
        }
        s->block = index;
        s->loading = true;
        lock.unlock();
        const size_t length = load(own_device(), index, s->data.get());
        lock.lock();
        loaded(*s, index, length);
    }
}

platform::device_bytes* device_stream::own_device()
{
    if (!own_)
        own_ = open_device(path_);
    return own_.get();
}

const uint8_t* device_stream::block(uint64_t index, uint64_t keep, size_t& length)
{
    length = 0;
    std::unique_lock lock(mutex_);
    if (index >= end_)
        return nullptr;
    current_ = index;
    keep_ = keep;
    next_ = std::max(next_, index);
    changed_.notify_all();
    const slot* s = wait_for(index, lock);
    if (!s)
        return nullptr;
    length = s->length;
    return s->data.get();
}

const uint8_t* device_stream::in_hand(uint64_t offset, size_t& length, bool& at_end,
                                      std::vector<uint64_t>& pinned)
{
    length = 0;
    const uint64_t index = offset / block_size;
    const size_t inside = size_t(offset % block_size);
    std::unique_lock lock(mutex_);
    for (;;) {
        at_end = index >= end_;
        if (at_end)
            return nullptr;
        slot* s = holding(index);
        if (s && !s->loading) {
            at_end = inside >= s->length;
            if (at_end)
                return nullptr;
            if (std::find(pinned.begin(), pinned.end(), index) == pinned.end()) {
                ++s->pins;
                pinned.push_back(index);
            }
            length = s->length - inside;
            return s->data.get() + inside;
        }
        // Wait for a block on its way, unless this walk pins a block the
        // scan has passed: its slot may be what the reading waits for.
        const bool pins_passed = std::any_of(pinned.begin(), pinned.end(), [&](uint64_t b) { return b < current_; });
        if (!(s || coming(index)) || pins_passed)
            return nullptr;
        changed_.wait(lock);
    }
}

void device_stream::unpin(std::vector<uint64_t>& pinned)
{
    if (pinned.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        for (const uint64_t b : pinned)
            --holding(b)->pins;
    }
    pinned.clear();
    changed_.notify_all();
}

stream_reader::~stream_reader()
{
    end_walk();
    take_ahead(UINT64_MAX);
    far_buffers().give(std::move(far_));
    far_buffers().give(std::move(ahead_.data));
}

void stream_reader::read_ahead_of_walk()
{
    const uint64_t at = far_at_ + far_length_;
    const size_t wanted = within_device(at, far_chunk);
    if (wanted == 0)
        return;
    if (!ahead_.device)
        ahead_.device = open_device(stream_.path());
    if (!ahead_.data)
        ahead_.data = far_buffers().take();
    if (!ahead_.device || !ahead_.data)
        return;
    ahead_.at = at;
    ahead_.length = std::async(std::launch::async, [this, at, wanted] {
        uint64_t unreadable = 0;
        return read_at(*ahead_.device, at, ahead_.data.get(), wanted, unreadable);
    });
}

size_t stream_reader::within_device(uint64_t at, size_t wanted) const
{
    const uint64_t size = stream_.size();
    if (size == device_stream::unknown_size)
        return wanted;
    return size_t(std::min<uint64_t>(wanted, size > at ? size - at : 0));
}

bool stream_reader::take_ahead(uint64_t at)
{
    if (!ahead_.length.valid())
        return false;
    const size_t length = ahead_.length.get();
    if (ahead_.at != at || length == 0)
        return false;
    std::swap(far_, ahead_.data);
    far_at_ = at;
    far_length_ = length;
    return true;
}

bool stream_reader::read(uint64_t offset, void* out, size_t length)
{
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < length) {
        bool at_end = false;
        size_t got = 0;
        const uint8_t* p = from_ == blocks::in_hand ? stream_.in_hand(offset + done, got, at_end, pinned_) : nullptr;
        if (p) {
            got = std::min(got, length - done);
            std::memcpy(to + done, p, got);
        } else if (at_end) {
            break;
        } else {
            got = read_far(offset + done, to + done, length - done);
        }
        if (got == 0)
            break;
        done += got;
    }
    reached(offset + done);
    return done == length;
}

const uint8_t* stream_reader::view(uint64_t offset, size_t& length)
{
    length = 0;
    if (from_ == blocks::far)
        return nullptr;
    bool at_end = false;
    const uint8_t* bytes = stream_.in_hand(offset, length, at_end, pinned_);
    if (bytes)
        reached(offset + length);
    return bytes;
}

size_t stream_reader::read_far(uint64_t offset, void* out, size_t length)
{
    if (!(offset >= far_at_ && offset < far_at_ + far_length_)) {
        if (!device_)
            device_ = open_device(stream_.path());
        if (!far_)
            far_ = far_buffers().take();
        if (!device_ || !far_)
            return 0;
        const uint64_t at = offset - offset % platform::transfer_alignment;
        if (take_ahead(at)) {
            read_ahead_of_walk();
        } else {
            // Small reads for a hop, growing while a walk reads on.
            const bool reading_on = far_length_ > 0 && at == far_at_ + far_length_;
            far_size_ = reading_on ? std::min(far_size_ * 2, far_chunk) : far_first_read;
            far_at_ = at;
            // The scan counts the bad sectors of the blocks it reads; a walk
            // reading ahead of it only sees their zeros.
            uint64_t unreadable = 0;
            far_length_ = read_at(*device_, far_at_, far_.get(), within_device(at, far_size_), unreadable);
            if (far_size_ == far_chunk && far_length_ == far_chunk)
                read_ahead_of_walk();
        }
        if (offset >= far_at_ + far_length_)
            return 0;
    }
    const size_t n = size_t(std::min<uint64_t>(length, far_at_ + far_length_ - offset));
    std::memcpy(out, far_.get() + (offset - far_at_), n);
    return n;
}

} // namespace libcarve

