// The imaging engine on a disk in memory that fails like a worn one: the
// image holds every sector that read, zeros for the rest, the map says
// which, and a run stopped midway goes on without reading again what the
// map finished.
#include "disk/disk_imaging.h"
#include "platform/ddrescue_map.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr uint64_t sector = 512;

// Reads that touch a bad sector fail whole, as a disk's do; a late sector
// reads from its k-th try on. Every read is logged.
class failing_bytes final : public platform::device_bytes {
public:
    failing_bytes(const std::vector<uint8_t>& bytes, std::set<uint64_t> bad, std::map<uint64_t, unsigned> late = {})
        : bytes_(bytes), bad_(std::move(bad)), late_(std::move(late)) {}

    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override
    {
        reads.push_back({offset, length});
        if (stop_after && reads.size() == stop_after)
            stop_on->stop(1);
        done = size_t(std::min<uint64_t>(length, bytes_.size() - std::min<uint64_t>(offset, bytes_.size())));
        bool failed = false;
        for (uint64_t s = offset / sector; done && s <= (offset + done - 1) / sector; ++s) {
            const auto late = late_.find(s);
            failed = failed || bad_.count(s) || (late != late_.end() && ++tries_[s] < late->second);
        }
        if (failed)
            return false;
        std::memcpy(buffer, bytes_.data() + offset, done);
        return true;
    }
    bool write(uint64_t, const void*, size_t, size_t&) override { return false; }
    uint64_t size() const override { return bytes_.size(); }

    std::vector<platform::byte_run> reads;
    size_t stop_after = 0; // stops `stop_on` at this read
    platform::job_control* stop_on = nullptr;

private:
    const std::vector<uint8_t>& bytes_;
    std::set<uint64_t> bad_;
    std::map<uint64_t, unsigned> late_;
    std::map<uint64_t, unsigned> tries_;
};

// 6 MiB that are neither all zeros nor alike from sector to sector, with
// a zero stretch the image leaves sparse.
std::vector<uint8_t> disk_bytes()
{
    std::vector<uint8_t> bytes(6 << 20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i / sector) * 7 + i % 251 + 1);
    std::fill(bytes.begin() + (2 << 20), bytes.begin() + (3 << 20), 0);
    return bytes;
}

std::set<uint64_t> sectors(std::initializer_list<std::pair<uint64_t, uint64_t>> ranges)
{
    std::set<uint64_t> out;
    for (const auto& [first, end] : ranges)
        for (uint64_t s = first; s < end; ++s)
            out.insert(s);
    return out;
}

struct imaging_run {
    test_support::scratch_dir dir;
    std::string image = dir.file("out.img");
    std::string map = dir.file("out.img.map");

    // Images `disk` going on from the map when there is one.
    imaging_end run(failing_bytes& disk, unsigned passes, platform::job_control& control)
    {
        const platform::ddrescue_map_reading reading = platform::read_ddrescue_map(map);
        std::optional<rescue_blocks> blocks = reading.error.empty() ? rescue_blocks::of_map(reading.blocks, disk.size())
                                                                    : rescue_blocks(disk.size());
        EXPECT_TRUE(blocks);
        std::string why;
        const auto file = platform::image_file::open(image, disk.size(), false, why);
        EXPECT_TRUE(file) << why;
        disk_imaging imaging(disk, *file, *blocks, map);
        if (reading.error.empty())
            imaging.go_on_from(reading.position);
        return imaging.run(passes, control, [](const imaging_figures&) {});
    }
    imaging_end run(failing_bytes& disk, unsigned passes)
    {
        platform::job_control control;
        return run(disk, passes, control);
    }
    // A run that `disk` stops at its read number `stop_at`.
    imaging_end run_stopped(failing_bytes& disk, unsigned passes, size_t stop_at)
    {
        platform::job_control control;
        disk.stop_after = stop_at;
        disk.stop_on = &control;
        return run(disk, passes, control);
    }

    // The sectors the saved map does not mark finished.
    std::set<uint64_t> unrescued() const
    {
        const platform::ddrescue_map_reading reading = platform::read_ddrescue_map(map);
        EXPECT_EQ(reading.error, "");
        std::set<uint64_t> out;
        for (const platform::ddrescue_block& b : reading.blocks)
            for (uint64_t s = b.start / sector; b.status != '+' && s < b.end / sector; ++s)
                out.insert(s);
        return out;
    }
};

// The disk's bytes with the sectors in `missing` zeroed.
std::vector<uint8_t> with_zeros(std::vector<uint8_t> bytes, const std::set<uint64_t>& missing)
{
    for (uint64_t s : missing)
        std::fill_n(bytes.begin() + long(s * sector), sector, 0);
    return bytes;
}

} // namespace

TEST(disk_imaging, keeps_every_sector_that_reads_and_marks_the_rest_bad)
{
    const std::vector<uint8_t> bytes = disk_bytes();
    const uint64_t last = bytes.size() / sector - 1;
    struct case_t {
        const char* name;
        std::set<uint64_t> bad;
        std::map<uint64_t, unsigned> late;
        unsigned passes;
        std::set<uint64_t> unread;
        unsigned passes_made;
    } cases[] = {
        {"a sound disk", {}, {}, 2, {}, 0},
        {"the first and the last sector", {0, last}, {}, 0, {0, last}, 0},
        {"a stretch across a large read's end", sectors({{2040, 2060}}), {}, 0, sectors({{2040, 2060}}), 0},
        {"bad sectors close together, skipped past and come back to",
         sectors({{100, 101}, {300, 302}, {700, 705}, {5000, 5001}, {9000, 9100}}), {}, 1,
         sectors({{100, 101}, {300, 302}, {700, 705}, {5000, 5001}, {9000, 9100}}), 1},
        // Tried by the first pass, the second, then trimmed: the third try.
        {"a sector that reads on its third try, without retries", {}, {{4000, 3}}, 0, {}, 0},
        {"a sector that reads on its sixth try, in the third retry", {}, {{4000, 6}}, 5, {}, 3},
        {"one that reads too late for the retries", {10}, {{4000, 9}}, 2, {10, 4000}, 2},
    };
    for (const case_t& c : cases) {
        imaging_run run;
        failing_bytes disk(bytes, c.bad, c.late);
        const imaging_end end = run.run(disk, c.passes);
        EXPECT_EQ(end.error, "") << c.name;
        EXPECT_FALSE(end.stopped) << c.name;
        EXPECT_EQ(run.unrescued(), c.unread) << c.name;
        EXPECT_EQ(test_support::read_file(run.image), with_zeros(bytes, c.unread)) << c.name;
        EXPECT_EQ(end.retry_passes, c.passes_made) << c.name;
    }
}

TEST(disk_imaging, a_stopped_run_goes_on_without_reading_what_the_map_finished)
{
    const std::vector<uint8_t> bytes = disk_bytes();
    const std::set<uint64_t> bad = sectors({{300, 302}, {5000, 5010}, {9000, 9001}});
    for (size_t stop_at : {2, 7, 40, 200}) {
        imaging_run run;
        failing_bytes first(bytes, bad);
        EXPECT_TRUE(run.run_stopped(first, 1, stop_at).stopped) << stop_at;

        const platform::ddrescue_map_reading saved = platform::read_ddrescue_map(run.map);
        ASSERT_EQ(saved.error, "");
        const platform::ddrescue_map finished = saved.map;
        EXPECT_FALSE(finished.finished().empty()) << stop_at;
        failing_bytes again(bytes, bad);
        const imaging_end end = run.run(again, 1);
        EXPECT_FALSE(end.stopped);
        for (const platform::byte_run& r : again.reads)
            for (const auto& a : finished.finished())
                EXPECT_FALSE(r.offset < a.end && a.start < r.offset + r.length)
                    << "stopped at read " << stop_at << ": read " << r.offset << "+" << r.length
                    << " again, finished before";
        EXPECT_EQ(run.unrescued(), bad) << stop_at;
        EXPECT_EQ(test_support::read_file(run.image), with_zeros(bytes, bad)) << stop_at;
    }
}

// Stopped in a retry pass and started again with the same number of
// passes, the rescue goes on in that pass where it was, and makes no more
// passes than one run makes: a bad sector is read once more at most.
TEST(disk_imaging, a_run_stopped_in_a_retry_pass_goes_on_in_that_pass)
{
    const std::vector<uint8_t> bytes = disk_bytes();
    const std::set<uint64_t> bad = {300, 5000};
    const auto reads_of_bad = [&](const failing_bytes& disk) {
        size_t n = 0;
        for (const platform::byte_run& r : disk.reads)
            n += r.offset <= 300 * sector && 300 * sector < r.offset + r.length;
        return n;
    };
    imaging_run whole;
    failing_bytes one(bytes, bad);
    ASSERT_EQ(whole.run(one, 3).retry_passes, 3u);
    // The last six reads are the three retry passes over the two sectors.
    const size_t n = one.reads.size();
    for (size_t stop_at : {n - 4, n - 3, n - 1}) {
        imaging_run run;
        failing_bytes first(bytes, bad);
        ASSERT_TRUE(run.run_stopped(first, 3, stop_at).stopped) << stop_at;
        failing_bytes again(bytes, bad);
        EXPECT_EQ(run.run(again, 3).retry_passes, 3u) << stop_at;
        EXPECT_LE(reads_of_bad(first) + reads_of_bad(again), reads_of_bad(one) + 1) << stop_at;
        EXPECT_EQ(run.unrescued(), bad) << stop_at;
    }
}
