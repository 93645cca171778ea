// The search's reads: the disk read unbuffered in large aligned blocks by
// threads of their own, two reads at a time, a few blocks ahead of the
// search, and handed out as the search's chunks. A chunk whose blocks could
// not be read is read on its own, its bad sectors narrowed down and zeros.
#pragma once

#include "partition/boot_sector_checks.h"
#include "platform/aligned_buffer.h"
#include "platform/device_bytes.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct chunk_read {
    uint32_t sectors = 0;             // sectors from the chunk's first up to the disk's end, at most the chunk
    std::vector<uint32_t> unreadable; // of those, the ones that failed, ascending: zeros in the buffer
};

class chunk_reads {
public:
    static constexpr uint32_t block_sectors = (8u << 20) / sector_bytes;

    // Opens the disk once for each thread that reads it (`open` gives its
    // bytes, or null) and starts reading it from sector 0.
    chunk_reads(const std::function<std::unique_ptr<platform::device_bytes>()>& open, uint32_t chunk_sectors);
    ~chunk_reads();
    chunk_reads(const chunk_reads&) = delete;
    chunk_reads& operator=(const chunk_reads&) = delete;

    // False when the disk could not be opened: nothing is read then.
    bool ready() const { return ready_; }

    // The chunk from sector `first`, valid until the next call; whatever lies
    // beyond the disk's end is zeros. `first` never goes back from one call to
    // the next: the blocks before it are let go.
    const uint8_t* chunk(uint64_t first, chunk_read& got);
    // Any one sector, valid until the next call; null when it cannot be read.
    const uint8_t* sector(uint64_t number);
    // The sectors from `first` on where the disk may hold data, its holes
    // (zeros never written) left out: the first of them and the one after
    // the stretch; an empty stretch at the end when none follows.
    struct data_sectors {
        uint64_t first = 0;
        uint64_t end = 0;
    };
    data_sectors data_from(uint64_t first);
    // The disk's own length in bytes, which may pass the drive's size in
    // whole cylinders.
    uint64_t disk_bytes() const { return own_ ? own_->size() : 0; }

private:
    static constexpr uint64_t no_block = UINT64_MAX;

    struct block {
        platform::aligned_buffer bytes;
        uint64_t index = no_block;
        // Read from the block's start, fewer than a block only at the disk's
        // end; none on a read error.
        std::optional<uint32_t> sectors;
        bool loading = false;
    };

    void read_ahead(platform::device_bytes* disk);
    // Under the lock: the block read (or being read) as `index`, or null.
    block* holding(uint64_t index);
    // Under the lock: a block the search has let go, or null.
    block* free_block();
    // Block `index` once read.
    const block& wait_for(uint64_t index);
    const uint8_t* read_alone(uint64_t first, chunk_read& got);

    const uint32_t chunk_sectors_;
    platform::aligned_buffer staging_; // chunks that span two blocks or were read alone
    platform::aligned_buffer sector_;
    std::unique_ptr<platform::device_bytes> own_; // the search's own reads
    std::array<std::unique_ptr<platform::device_bytes>, 2> reader_disks_;
    bool ready_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Two being read and the one or two the search tests: the disk always
    // has a read waiting while a reading thread waits for the processor.
    std::array<block, 4> blocks_;
    uint64_t wanted_ = 0; // the first block the search still needs
    uint64_t next_ = 0;   // the next block to read ahead
    bool quit_ = false;
    std::vector<std::thread> readers_;
};
