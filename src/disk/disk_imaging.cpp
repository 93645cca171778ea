/*
 * Copies a disk into an image in the manner of ddrescue, keeping a status per area in
 * rescue_blocks: '?' untried, '*' to trim, '/' to scrape, '-' bad, '+' copied. run goes through
 * two copying passes, trimming, scraping, then retry passes over bad sectors. Every stage reads
 * through keep, which writes what was read and marks what failed, and calls step after each read.
 * step saves the map every 3 seconds, reports every 250 ms, and stops the stage on a write error
 * or a stop request. The map records position_, so a later run goes on inside the retry pass it
 * was stopped in.
 */
#include "disk/disk_imaging.h"

#include "platform/sector_reads.h"

#include <algorithm>

namespace {

// The first copying pass reads this much at once, the second a cluster.
constexpr uint64_t copy_read = 1 << 20;
// A cluster is 64 KiB.
constexpr uint64_t cluster = 64 << 10;
// Past a read error the copy skips this far, twice as far after each error
// that follows, up to a thousandth of the disk.
constexpr uint64_t first_skip = 64 << 10;
// The skip never exceeds 1 GiB.
constexpr uint64_t most_skip = uint64_t(1) << 30;
constexpr std::chrono::seconds save_every{3};
constexpr std::chrono::milliseconds report_every{250};

// ddrescue's names of the phases in the map's current-status field.
constexpr char copying = '?';
constexpr char trimming = '*';
constexpr char scraping = '/';
constexpr char retrying = '-';

} // namespace

disk_imaging::disk_imaging(platform::device_bytes& disk, platform::image_file& image, rescue_blocks& blocks,
                           std::string map_path)
    : disk_(disk), image_(image), blocks_(blocks), map_path_(std::move(map_path)),
      sector_(std::max<uint32_t>(disk.sector_size(), 1)), buffer_(platform::make_aligned_buffer(copy_read))
{
}

std::string disk_imaging::save_map()
{
    // The image is flushed before the map is written, so the map saved never counts bytes that are
    // not yet in the file.
    if (std::string why = image_.flush(); !why.empty())
        return why;
    saved_at_ = clock::now();
    return platform::save_ddrescue_map(map_path_, blocks_.blocks(), position_);
}

void disk_imaging::go_on_from(const platform::ddrescue_position& where)
{
    resumed_ = where;
    position_ = where;
}

imaging_figures disk_imaging::figures() const
{
    // Figures are the total size, bytes copied, bytes still to trim, scrape or retry and their
    // number of areas, milliseconds since the last good read, and the current offset.
    return {blocks_.size(), blocks_.bytes_with("+"), blocks_.bytes_with("*/-"), blocks_.areas_with("*/-"),
            std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - last_good_read_).count(),
            position_.pos};
}

imaging_end disk_imaging::run(unsigned retry_passes, platform::job_control& control, const report& progress)
{
    control_ = &control;
    progress_ = &progress;
    imaging_end end;
    // Without a buffer no stage runs, but the map is still saved below.
    if (!buffer_)
        error_ = "not enough memory to image the disk";
    else if (copy(true) && copy(false) && trim() && scrape()) {
        // A retry pass its map was stopped in goes on from where it was.
        const bool resumed = resumed_.status == retrying && resumed_.pass > 0;
        // A map stopped in retry pass 3 gives a count of 2, so the next retry is pass 3 again and
        // starts at the saved offset; later passes start from 0.
        end.retry_passes = resumed ? resumed_.pass - 1 : 0;
        uint64_t from = resumed ? resumed_.pos : 0;
        // Retrying ends when the count is reached, when no '-' area is left, or when a pass is cut
        // short.
        while (end.retry_passes < retry_passes && blocks_.next('-', 0) && retry(end.retry_passes + 1, from)) {
            ++end.retry_passes;
            from = 0;
        }
    }
    end.stopped = error_.empty() && control.stop_code() != 0;
    // Only a run that ended with no error and no stop marks the map as finished at the disk's end.
    if (error_.empty() && !end.stopped)
        position_ = {blocks_.size(), '+', position_.pass};
    const std::string saving = save_map();
    // A failed write comes first; the map is saved after it all the same.
    end.error = error_.empty() ? saving : error_;
    progress(figures());
    control_ = nullptr;
    progress_ = nullptr;
    return end;
}

bool disk_imaging::copy(bool skipping)
{
    // The first pass reads large; the second, over what the first skipped,
    // reads clusters, to come close to the bad areas before trimming them.
    const uint64_t read_size = skipping ? copy_read : cluster;
    uint64_t skip = first_skip;
    // The longest skip is a thousandth of the disk, kept between 64 KiB and 1 GiB: a 500 GB disk
    // skips at most 500 MB, and a 10 MB disk only 64 KiB.
    const uint64_t longest_skip = std::clamp(blocks_.size() / 1000, first_skip, most_skip);
    uint64_t pos = 0;
    // The second pass finds the areas the first pass set back to '?'.
    while (const auto block = blocks_.next('?', pos)) {
        pos = block->start;
        while (pos < block->end) {
            position_ = {pos, copying, skipping ? 1u : 2u};
            const uint64_t end = pos + std::min(read_size, block->end - pos);
            const uint64_t failed_at = keep(pos, end - pos, '*');
            pos = end;
            // A read with no failure resets the skip to 64 KiB.
            if (failed_at == end)
                skip = first_skip;
            else if (skipping) {
                // A cluster past the failure is left to trimming, the rest
                // to the second pass.
                blocks_.mark(std::min(failed_at + cluster, end), end, '?');
                pos += skip;
                skip = std::min(skip * 2, longest_skip);
            }
            if (!step())
                return false;
        }
    }
    return true;
}

bool disk_imaging::trim()
{
    uint64_t pos = 0;
    while (const auto block = blocks_.next('*', pos)) {
        uint64_t first = block->start;
        uint64_t end = block->end;
        bool read_on = true;
        // Trimming reads sector by sector forward from the area's start until a read fails; failed
        // sectors become '-'.
        while (read_on && first < end) {
            position_ = {first, trimming, 1};
            const uint64_t next = std::min(first + sector_, end);
            read_on = keep(first, next - first, '-') == next;
            first = next;
            if (!step())
                return false;
        }
        read_on = true;
        while (read_on && first < end) {
            // Backward reads start at the sector holding end - 1, never before the forward point,
            // so the first one may be shorter than a sector.
            const uint64_t from = std::max(first, last_sector(end));
            position_ = {from, trimming, 1};
            read_on = keep(from, end - from, '-') == end;
            end = from;
            if (!step())
                return false;
        }
        // What lies between the two failures is left for scraping; the search goes on after the
        // area's original end.
        blocks_.mark(first, end, '/');
        pos = block->end;
    }
    return true;
}

bool disk_imaging::scrape()
{
    return read_each_sector('/', scraping, 1, 0);
}

bool disk_imaging::retry(unsigned pass, uint64_t from)
{
    return read_each_sector('-', retrying, pass, from);
}

bool disk_imaging::read_each_sector(char status, char phase, unsigned pass, uint64_t from)
{
    uint64_t pos = from;
    while (const auto block = blocks_.next(status, pos)) {
        for (pos = block->start; pos < block->end;) {
            position_ = {pos, phase, pass};
            const uint64_t next = std::min(pos + sector_, block->end);
            // The result is not checked: scraping and retrying read every sector once, and
            // failures stay '-'.
            keep(pos, next - pos, '-');
            pos = next;
            if (!step())
                return false;
        }
    }
    return true;
}

uint64_t disk_imaging::keep(uint64_t offset, uint64_t length, char failed)
{
    // fail_fast is asked for, so a bad sector is reported rather than retried here.
    const platform::sectors_read got =
        platform::read_sectors(disk_, offset, buffer_.get(), size_t(length), platform::on_bad_sector::fail_fast);
    uint64_t at = offset;
    // Each readable stretch is written from the matching place in the buffer and marked '+'. After
    // the first write error nothing more is written, and that error ends the run.
    const auto keep_read = [&](uint64_t end) {
        if (end <= at || !error_.empty())
            return;
        error_ = image_.write(at, buffer_.get() + (at - offset), size_t(end - at));
        if (error_.empty()) {
            blocks_.mark(at, end, '+');
            last_good_read_ = clock::now();
        }
    };
    // Readable bytes between bad runs are written, and each bad run gets the status given by the
    // caller.
    for (const platform::byte_run& bad : got.unreadable) {
        keep_read(bad.offset);
        blocks_.mark(bad.offset, bad.offset + bad.length, failed);
        at = bad.offset + bad.length;
    }
    keep_read(offset + got.length);
    // Short of the disk's end it said it has: what is missing did not read.
    blocks_.mark(offset + got.length, offset + length, failed);
    // The result is where the first bad run starts, or offset + length read when none; copy
    // compares it with the read's end, and trim with the end of its sector.
    return got.unreadable.empty() ? offset + got.length : got.unreadable.front().offset;
}

bool disk_imaging::step()
{
    const clock::time_point now = clock::now();
    // A failed save becomes the run's error; while an error stands, no further save is tried.
    if (error_.empty() && now - saved_at_ >= save_every)
        error_ = save_map();
    if (now - reported_at_ >= report_every) {
        reported_at_ = now;
        // Progress is bytes copied over the size, with the size taken as at least 1 so an empty
        // disk does not divide by zero.
        control_->set_progress(double(blocks_.bytes_with("+")) / double(std::max<uint64_t>(blocks_.size(), 1)));
        (*progress_)(figures());
    }
    return error_.empty() && control_->go_on();
}

uint64_t disk_imaging::last_sector(uint64_t end) const
{
    // Rounds end - 1 down to a sector start: end 1000 with 512-byte sectors gives 512. trim calls
    // it only while first < end, so end is at least 1.
    return (end - 1) / sector_ * sector_;
}
