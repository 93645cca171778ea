// The scanned device as a sequence of large aligned blocks, read ahead by a
// thread of its own while the current block is tested; a block's bad
// sectors are narrowed down and read as zeros, the rest of it as it is. Walkers read any
// offset through a `stream_reader` of their own: blocks in hand come from
// memory, pinned until the walk ends; others through the reader's own opening
// of the device.
#pragma once

#include "platform/aligned_buffer.h"
#include "platform/bytes/byte_source.h"
#include "platform/device_bytes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace libcarve {

class device_stream {
public:
    static constexpr size_t block_size = 4u << 20;
    static constexpr size_t blocks_in_hand = 24;
    // Read ahead of the scan at most; the other blocks in hand keep what
    // the scan has passed for the walks that lag behind it.
    static constexpr size_t blocks_ahead = 16;
    static constexpr uint64_t walk_window = (blocks_in_hand - blocks_ahead) * block_size;
    static constexpr uint64_t unknown_size = platform::byte_source::unknown_size;

    device_stream() = default;
    ~device_stream();
    device_stream(const device_stream&) = delete;
    device_stream& operator=(const device_stream&) = delete;

    // Opens the device and starts reading ahead; false if it cannot be read.
    bool open(const std::string& path);
    uint64_t size() const { return size_; }
    // Sectors of the blocks read so far that could not be read: zeros there.
    uint64_t unreadable_sectors() const { return unreadable_.load(std::memory_order_relaxed); }

    const std::string& path() const { return path_; }

    // Block `index`; null past the end. Blocks before it stay in hand for
    // walkers while slots last, block `keep` (the oldest with walks to come)
    // the longest; none is let go while a walk pins it. Called by the
    // scanning thread only.
    const uint8_t* block(uint64_t index, uint64_t keep, size_t& length);
    // What blocks in hand hold at `offset`, in place, up to the end of its
    // block; null when the offset is not in hand. `at_end` tells the device
    // ends there. The block is pinned (once) and listed in `pinned` until
    // `unpin`. Waits for a block on its way only while that cannot hold up
    // its reading: never with a block pinned that the scan has passed.
    const uint8_t* in_hand(uint64_t offset, size_t& length, bool& at_end, std::vector<uint64_t>& pinned);
    void unpin(std::vector<uint64_t>& pinned);

private:
    struct slot {
        platform::aligned_buffer data; // made when first needed
        bool unusable = false; // its buffer could not be made
        uint64_t block = UINT64_MAX;
        size_t length = 0;
        bool loading = false;
        int pins = 0; // walks reading the block in place
    };

    void read_ahead();
    // Reads block `index` into `data` (without the lock); its length.
    size_t load(platform::device_bytes* device, uint64_t index, uint8_t* data);
    // Under the lock: the slot now holds block `index`.
    void loaded(slot& s, uint64_t index, size_t length);
    // Under the lock: the slot holding (or reading) block `index`, or null.
    slot* holding(uint64_t index);
    // Under the lock: a slot that may take a new block, or null.
    slot* free_slot();
    // Under the lock: block `index` will be read ahead without asking.
    bool coming(uint64_t index) const;
    // The scanning thread's own opening of the device, for blocks it reads itself.
    platform::device_bytes* own_device();
    // For the scanning thread: waits until block `index` is in its slot,
    // reading it itself when not yet started; null when the device ends first.
    const slot* wait_for(uint64_t index, std::unique_lock<std::mutex>& lock);

    std::unique_ptr<platform::device_bytes> sequential_;
    std::unique_ptr<platform::device_bytes> own_; // used by the scanning thread only
    std::string path_;
    uint64_t size_ = unknown_size;

    std::vector<slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t current_ = 0;        // the block the scan tests
    uint64_t keep_ = 0;           // the oldest block with walks to come
    uint64_t next_ = 0;           // next block to read ahead
    uint64_t end_ = UINT64_MAX;   // first block past the device
    bool quit_ = false;
    std::atomic<uint64_t> unreadable_{0};
    std::thread thread_;
};

// One walking thread's view of the device.
class stream_reader final : public platform::byte_source {
public:
    // Where blocks are read: `in_hand` while the stream holds them, else
    // through the reader's own handle; `far` always so, for a walk beside
    // another one, which never waits for a block the other may hold up.
    enum class blocks { in_hand, far };
    explicit stream_reader(device_stream& stream, blocks from = blocks::in_hand) : stream_(stream), from_(from) {}
    ~stream_reader() override;
    stream_reader(const stream_reader&) = delete;
    stream_reader& operator=(const stream_reader&) = delete;

    bool read(uint64_t offset, void* out, size_t length) override;
    uint64_t size() const override { return stream_.size(); }
    // Blocks in hand only, pinned until `end_walk`.
    const uint8_t* view(uint64_t offset, size_t& length) override;
    std::unique_ptr<platform::byte_source> another_reader() override
    {
        return std::make_unique<stream_reader>(stream_, blocks::far);
    }
    // The walk reading through this reader has ended.
    void end_walk()
    {
        stream_.unpin(pinned_);
        reach_.store(0, std::memory_order_relaxed);
    }
    // The end of the farthest bytes the current walk has read; read by the
    // scanning thread while it waits for the walk.
    uint64_t reach() const { return reach_.load(std::memory_order_relaxed); }

private:
    // The next chunk of a walk that reads on, read on a thread of its own
    // while the walk works through this one.
    struct chunk_ahead {
        std::future<size_t> length;
        std::unique_ptr<platform::device_bytes> device;
        platform::aligned_buffer data;
        uint64_t at = 0;
    };
    void read_ahead_of_walk();
    // The chunk read ahead, once read; false when none was asked for `at`.
    bool take_ahead(uint64_t at);
    // Of `wanted` bytes at `at`, those before the device's end, where known.
    size_t within_device(uint64_t at, size_t wanted) const;

    void reached(uint64_t end)
    {
        if (end > reach_.load(std::memory_order_relaxed))
            reach_.store(end, std::memory_order_relaxed);
    }

    size_t read_far(uint64_t offset, void* out, size_t length);

    device_stream& stream_;
    blocks from_;
    std::vector<uint64_t> pinned_; // blocks this walk reads in place
    std::unique_ptr<platform::device_bytes> device_; // opened at the first far read
    platform::aligned_buffer far_;
    uint64_t far_at_ = 0;
    size_t far_length_ = 0;
    size_t far_size_ = 0; // of the next far read
    chunk_ahead ahead_;
    std::atomic<uint64_t> reach_{0};
};

} // namespace libcarve
