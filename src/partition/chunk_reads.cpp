/*
 * Feeds the partition search its chunks from 8 MiB blocks, which two reader threads, each with its
 * own handle on the disk, read into a pool of four buffers. chunk() moves wanted_ forward, and
 * readers claim further blocks while they stay within blocks_.size() of it. Every change made
 * under the mutex is signalled on changed_. A failed block read falls back to a sector-by-sector
 * read through the search's own handle, which sector() and data_from() also use.
 */
#include "partition/chunk_reads.h"

#include "platform/sector_reads.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t block_bytes = size_t(chunk_reads::block_sectors) * sector_bytes;

// Sectors read from `first` on, fewer than `count` only at the disk's end;
// none on a read error.
std::optional<uint32_t> read_whole_sectors(platform::device_bytes& disk, uint64_t first, uint8_t* to, uint32_t count)
{
    const size_t wanted = size_t(count) * sector_bytes;
    size_t done = 0;
    while (done < wanted) {
        size_t got = 0;
        // read_some may deliver fewer bytes than asked, so the loop goes on until all are in or a
        // read returns none.
        if (!disk.read_some(first * sector_bytes + done, to + done, wanted - done, got))
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    return uint32_t(done / sector_bytes);
}

// One bad sector must not hide the rest of the chunk.
chunk_read read_chunk(platform::device_bytes& disk, uint64_t first, uint8_t* chunk, uint32_t count)
{
    const size_t wanted = size_t(count) * sector_bytes;
    const platform::sectors_read read = platform::read_sectors(disk, first * sector_bytes, chunk, wanted);
    chunk_read result;
    // Each unreadable byte run becomes sector numbers relative to `first`, one for every 512 bytes
    // it covers.
    result.sectors = uint32_t(read.length / sector_bytes);
    for (const platform::byte_run& run : read.unreadable)
        for (uint64_t at = run.offset; at < run.offset + run.length; at += sector_bytes)
            result.unreadable.push_back(uint32_t(at / sector_bytes - first));
    // Anything past the disk's end is zeroed, so the caller always sees a full chunk.
    std::memset(chunk + size_t(result.sectors) * sector_bytes, 0, wanted - size_t(result.sectors) * sector_bytes);
    return result;
}

} // namespace

chunk_reads::chunk_reads(const std::function<std::unique_ptr<platform::device_bytes>()>& open,
                         uint32_t chunk_sectors)
    : chunk_sectors_(chunk_sectors),
      staging_(platform::make_aligned_buffer(size_t(chunk_sectors) * sector_bytes)),
      sector_(platform::make_aligned_buffer(platform::transfer_alignment))
{
    own_ = open();
    for (std::unique_ptr<platform::device_bytes>& disk : reader_disks_)
        disk = open();
    const auto opened = [](const auto& disk) { return disk != nullptr; };
    // A single failed open or buffer leaves no reader thread started.
    ready_ = own_ && staging_ && sector_ && std::all_of(reader_disks_.begin(), reader_disks_.end(), opened);
    if (ready_)
        for (const std::unique_ptr<platform::device_bytes>& disk : reader_disks_)
            readers_.emplace_back(&chunk_reads::read_ahead, this, disk.get());
}

chunk_reads::~chunk_reads()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a reader between its predicate check and its wait cannot miss
        // the wake-up.
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& reader : readers_)
        reader.join();
}

chunk_reads::block* chunk_reads::holding(uint64_t index)
{
    for (block& b : blocks_)
        if (b.index == index)
            return &b;
    return nullptr;
}

chunk_reads::block* chunk_reads::free_block()
{
    for (block& b : blocks_)
        if (!b.loading && (b.index == no_block || b.index < wanted_))
            return &b;
    return nullptr;
}

// Reads as many blocks ahead of the search as there are buffers, so that the
// disk never waits for the search to ask.
void chunk_reads::read_ahead(platform::device_bytes* disk)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        block* b = nullptr;
        changed_.wait(lock, [&] {
            // A reader waits once it is blocks_.size() ahead: with wanted_ at 3 and four buffers,
            // blocks up to 6 may be claimed.
            return quit_ || (next_ < wanted_ + blocks_.size() && (b = free_block()));
        });
        if (quit_)
            return;
        b->index = next_++;
        b->loading = true;
        // The read runs unlocked so the other reader and the search keep going; `loading` keeps
        // the block from being claimed meanwhile.
        lock.unlock();
        // Made when first needed, so that the first read waits for one only;
        // a block without one is read chunk by chunk, as after a read error.
        if (!b->bytes)
            b->bytes = platform::make_aligned_buffer(block_bytes);
        const std::optional<uint32_t> sectors =
            b->bytes ? read_whole_sectors(*disk, b->index * block_sectors, b->bytes.get(), block_sectors)
                     : std::nullopt;
        lock.lock();
        b->sectors = sectors;
        b->loading = false;
        changed_.notify_all();
    }
}

const chunk_reads::block& chunk_reads::wait_for(uint64_t index)
{
    std::unique_lock lock(mutex_);
    const block* b = nullptr;
    changed_.wait(lock, [&] {
        b = holding(index);
        return b && !b->loading;
    });
    return *b;
}

const uint8_t* chunk_reads::chunk(uint64_t first, chunk_read& got)
{
    const uint64_t index = first / block_sectors;
    {
        std::lock_guard lock(mutex_);
        if (index != wanted_) {
            wanted_ = index;
            next_ = std::max(next_, index);
            changed_.notify_all();
        }
    }
    got = {};
    // The block stays put while the search uses it: its index is wanted_, so free_block will not
    // pick it.
    const block& b = wait_for(index);
    if (!b.sectors)
        return read_alone(first, got);
    const uint32_t offset = uint32_t(first % block_sectors);
    // The sectors of this block from `first` on: with 16,384 read and an offset of 16,000, 384 are
    // here.
    const uint32_t here = *b.sectors > offset ? *b.sectors - offset : 0;
    if (here >= chunk_sectors_) {
        got.sectors = chunk_sectors_;
        return b.bytes.get() + size_t(offset) * sector_bytes;
    }
    // The chunk runs on into the next block, or past the disk's end.
    uint8_t* to = staging_.get();
    const auto append = [&](const block& from, uint32_t at, uint32_t count) {
        std::memcpy(to + size_t(got.sectors) * sector_bytes, from.bytes.get() + size_t(at) * sector_bytes,
                    size_t(count) * sector_bytes);
        got.sectors += count;
    };
    append(b, offset, here);
    // Only a full block can have a next one; a short block means the disk ends there.
    if (offset + here == block_sectors) {
        const block& after = wait_for(index + 1);
        if (!after.sectors)
            return read_alone(first, got);
        append(after, 0, std::min(*after.sectors, chunk_sectors_ - here));
    }
    std::memset(to + size_t(got.sectors) * sector_bytes, 0,
                size_t(chunk_sectors_ - got.sectors) * sector_bytes);
    return to;
}

const uint8_t* chunk_reads::read_alone(uint64_t first, chunk_read& got)
{
    got = read_chunk(*own_, first, staging_.get(), chunk_sectors_);
    return staging_.get();
}

const uint8_t* chunk_reads::sector(uint64_t number)
{
    return read_whole_sectors(*own_, number, sector_.get(), 1) == 1u ? sector_.get() : nullptr;
}

chunk_reads::data_sectors chunk_reads::data_from(uint64_t first)
{
    const platform::byte_run data = own_->data_from(first * sector_bytes);
    const uint64_t end = data.offset + data.length;
    // Rounds the end up to whole sectors: a stretch ending at byte 1,025 ends at sector 3.
    return {data.offset / sector_bytes, end / sector_bytes + (end % sector_bytes != 0)};
}
