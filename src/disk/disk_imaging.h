// Copies a failing disk into an image file the way GNU ddrescue does, and
// keeps its mapfile: first everything that reads in large reads, skipping
// ahead past errors; then the edges of each failed stretch sector by sector
// (trimming); then the inside of each (scraping); then the bad sectors again
// in retry passes. Only stretches the map has not finished are read, so a
// rescue stopped and started again goes on where it was. The image's data
// reaches the medium before the map says it is there.
#pragma once

#include "disk/rescue_blocks.h"
#include "platform/aligned_buffer.h"
#include "platform/ddrescue_map_writer.h"
#include "platform/device_bytes.h"
#include "platform/image_file.h"
#include "platform/job_control.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct imaging_figures {
    uint64_t size = 0;
    uint64_t rescued = 0;    // bytes finished
    uint64_t bad_bytes = 0;  // bytes whose reads failed so far
    size_t bad_areas = 0;
    int64_t since_good_read_ms = 0;
    uint64_t reading_at = 0; // where the copy reads now
};

struct imaging_end {
    std::string error;        // empty unless an image or map write failed
    bool stopped = false;     // ended by the job control before it was done
    unsigned retry_passes = 0; // retry passes made over the bad sectors, by this run and those before
};

class disk_imaging {
public:
    using report = std::function<void(const imaging_figures&)>;

    // `blocks` is what the map at `map_path` said, or a disk not yet tried.
    disk_imaging(platform::device_bytes& disk, platform::image_file& image, rescue_blocks& blocks,
                 std::string map_path);

    // Where the map of an earlier run says it stood: a retry pass stopped
    // midway goes on from there, and counts among the passes to make.
    void go_on_from(const platform::ddrescue_position& where);
    // Saves the map as it stands; empty, or why it could not.
    std::string save_map();
    // Runs every phase, then up to `retry_passes` retries of the bad
    // sectors, saving the map every few seconds and at the end; reports
    // now and then, and stops, saving, when `control` says so.
    imaging_end run(unsigned retry_passes, platform::job_control& control, const report& progress);

    imaging_figures figures() const;

private:
    bool copy(bool skipping);
    bool trim();
    bool scrape();
    // Retry pass `pass` (from 1) over the bad sectors from `from` on.
    bool retry(unsigned pass, uint64_t from);
    // Reads each sector of the blocks of `status` from `from` on once:
    // finished, or bad.
    bool read_each_sector(char status, char phase, unsigned pass, uint64_t from);
    // Reads [offset, offset + length) once, without narrowing a failed read;
    // keeps what read in the image, marked finished, and marks the rest
    // `failed`. Where the first failure is, or the end when all of it read.
    uint64_t keep(uint64_t offset, uint64_t length, char failed);
    // Between reads: saves when due, reports, and says whether to go on.
    bool step();
    // The start of the sector that holds the byte before `end`.
    uint64_t last_sector(uint64_t end) const;

    using clock = std::chrono::steady_clock;

    platform::device_bytes& disk_;
    platform::image_file& image_;
    rescue_blocks& blocks_;
    std::string map_path_;
    uint64_t sector_;
    platform::aligned_buffer buffer_;
    platform::ddrescue_position position_;
    platform::ddrescue_position resumed_; // where the map of an earlier run stood
    std::string error_;
    platform::job_control* control_ = nullptr;
    const report* progress_ = nullptr;
    clock::time_point last_good_read_ = clock::now();
    clock::time_point saved_at_ = clock::now();
    clock::time_point reported_at_ = clock::now();
};
