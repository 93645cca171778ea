#include "libcarve/scanner.h"

#include "libcarve/carver.h"
#include "libcarve/chain_links.h"
#include "libcarve/device_stream.h"
#include "libcarve/file_reports.h"
#include "libcarve/mark_index.h"
#include "libcarve/walk_queue.h"

#include <optional>
#include <vector>

namespace libcarve {

namespace {

constexpr uint64_t sector = 512;
// What the sector visitor is shown at once.
constexpr size_t visit_piece = 64 * 1024;

// Whether the caller has stopped the scan, without waiting out a pause.
bool stop_requested(const carve_control_s& control)
{
    return control.job && control.job->stop_code() != 0;
}

// Waits while the caller holds the scan paused; false when it must end.
bool go_on(carve_control_s& control)
{
    return !control.job || control.job->go_on();
}

void set_progress(carve_control_s& control, double value)
{
    store_shared(control.progress, value);
}

// An enabled carver with the bounds the configuration gives it.
struct active_carver {
    const carver* c;
    uint64_t walk_limit;
};

uint64_t max_size_of(const config& settings, const carver& c, const char* extension)
{
    const uint64_t configured = settings.limits(extension).max_size;
    return configured ? configured : c.max_size;
}

class dispatch {
public:
    explicit dispatch(const config& settings) : settings_(settings)
    {
        for (const carver* c : all_carvers()) {
            uint64_t limit = 0;
            for (const char* extension : c->extensions)
                if (settings.enabled(extension))
                    limit = std::max(limit, max_size_of(settings, *c, extension));
            if (limit == 0)
                continue;
            for (const char first : c->first_bytes)
                by_first_byte_[uint8_t(first)].push_back({c, limit});
        }
    }

    const std::vector<active_carver>& candidates(uint8_t first) const
    {
        return by_first_byte_[first];
    }

    bool wanted(const carver& c, const found_file& file) const
    {
        if (file.size == 0 || !file.extension)
            return false;
        const type_limits limits = settings_.limits(file.extension);
        return limits.enabled && file.size >= limits.min_size &&
               file.size <= max_size_of(settings_, c, file.extension);
    }

private:
    const config& settings_;
    std::vector<active_carver> by_first_byte_[256];
};

bool any_header(const dispatch& carvers, const uint8_t* bytes, size_t available)
{
    for (const active_carver& a : carvers.candidates(bytes[0]))
        if (a.c->header(bytes, available))
            return true;
    return false;
}

// Bytes a header test sees: the candidate's block may be gone by the time
// it is walked, so the walk looks at them again, in place when it can.
constexpr size_t header_window = 4096;

// What every walk of a scan shares.
struct shared_walks {
    mark_index marks;
    chain_links links;
};

// Tries every carver whose header matches at `offset`: the first file wanted.
found_file carve_at(carve_control_s& control, platform::byte_source& device, const dispatch& carvers,
                    shared_walks& shared, uint64_t offset)
{
    const uint64_t size = device.size();
    const uint64_t room = size == platform::byte_source::unknown_size ? UINT64_MAX : size - offset;
    const size_t wanted = size_t(std::min<uint64_t>(header_window, room));
    uint8_t copy[header_window];
    size_t available = 0;
    const uint8_t* head = device.view(offset, available);
    if (head) {
        available = std::min(available, wanted);
    } else {
        head = copy;
        available = read_prefix(device, offset, copy, wanted);
    }
    if (available == 0)
        return {};
    for (const active_carver& a : carvers.candidates(head[0])) {
        if (!a.c->header(head, available) || shared.links.holds(*a.c, offset))
            continue;
        reader r(device, offset, std::min(a.walk_limit, room));
        r.watch(control.job);
        r.use_marks(&shared.marks);
        r.use_links(&shared.links, a.c);
        const found_file file = carve_one(*a.c, r);
        if (carvers.wanted(*a.c, file))
            return file;
    }
    return {};
}

// Walks lag behind no farther than the blocks kept for them: past those,
// each walk would read its bytes from the device again.
constexpr uint64_t max_walk_lag = device_stream::walk_window;

uint64_t sector_start_from(uint64_t offset) { return (offset + sector - 1) / sector * sector; }

// Where files may begin: the sector starts inside the runs given, or every
// one. Asked with offsets that only grow.
class scan_runs {
public:
    explicit scan_runs(const std::vector<platform::byte_run>* runs) : runs_(runs) {}

    // The first sector start from `offset` on that lies in a run; UINT64_MAX
    // when there is none.
    uint64_t next(uint64_t offset)
    {
        offset = sector_start_from(offset);
        if (!runs_)
            return offset;
        for (; current_ < runs_->size(); ++current_) {
            const platform::byte_run& run = (*runs_)[current_];
            const uint64_t start = std::max(offset, sector_start_from(run.offset));
            if (start < run.offset + run.length)
                return start;
        }
        return UINT64_MAX;
    }
    // The end of the run that next() last found.
    uint64_t run_end() const
    {
        return runs_ ? (*runs_)[current_].offset + (*runs_)[current_].length : UINT64_MAX;
    }

private:
    const std::vector<platform::byte_run>* runs_;
    size_t current_ = 0;
};

} // namespace

int64_t scan_device(carve_control_s& control, const std::string& path, const config& settings,
                    const std::vector<platform::byte_run>* runs, const sector_visitor& visit)
{
    device_stream stream;
    if (!stream.open(path))
        return -1;
    const dispatch carvers(settings);
    const uint64_t size = stream.size();
    shared_walks shared;
    walk_queue walks(stream, [&](uint64_t offset, platform::byte_source& device) -> std::optional<found_file> {
        const found_file file = carve_at(control, device, carvers, shared, offset);
        if (stop_requested(control))
            return std::nullopt; // a failed walk may only have been stopped
        return file;
    });
    file_reports reports(control);
    scan_runs starts(runs);
    // Progress follows the bytes read: the blocks scanned, or the farther
    // bytes a walk the scan waits for has read. It never goes back.
    uint64_t shown = 0;
    const auto show = [&](uint64_t done) {
        if (size == device_stream::unknown_size || done <= shown)
            return;
        shown = std::min(done, size);
        set_progress(control, double(shown) / double(size));
    };
    // Hands walked candidates to the reports in offset order; waits for
    // walks while the oldest lies before `wait_before`. Ends at a walk a
    // stop cut short.
    const auto settle = [&](uint64_t wait_before) {
        walked w;
        for (;;) {
            const bool wait = walks.oldest() < wait_before;
            if (!walks.take(w, wait)) {
                if (!wait)
                    return;
                show(walks.oldest_reach());
                continue;
            }
            if (!w.file)
                return;
            reports.take(w.offset, *w.file);
            walks.skip_below(reports.covered_end());
        }
    };
    for (uint64_t index = 0;; ++index) {
        if (!go_on(control)) {
            settle(0); // what was walked before the stop
            reports.finish();
            return int64_t(stream.unreadable_sectors());
        }
        const uint64_t block_start = index * device_stream::block_size;
        show(block_start);
        // Walks may lag behind; not so far that the scan reads much of a
        // file whose walk would have let it jump over it.
        settle(block_start > max_walk_lag ? block_start - max_walk_lag : 0);
        // Jump over the blocks a found file covers, and those outside the runs.
        uint64_t at = starts.next(std::max(reports.covered_end(), block_start));
        if (at == UINT64_MAX)
            break;
        if (at >= block_start + device_stream::block_size) {
            index = at / device_stream::block_size - 1;
            continue;
        }
        size_t length = 0;
        // The stream keeps the oldest block with walks to come while it can.
        const uint64_t oldest = walks.oldest();
        const uint8_t* data = stream.block(index, std::min(index, oldest / device_stream::block_size), length);
        if (!data)
            break;
        const uint64_t block_end = block_start + length;
        for (; at < block_end; at = starts.next(at)) {
            const size_t stop = size_t(std::min(block_end, starts.run_end()) - block_start);
            // A piece at a time, shown to the visitor while its bytes are
            // still in the processor's cache.
            for (size_t piece = size_t(at - block_start); piece < stop; piece += visit_piece) {
                const size_t piece_end = std::min(stop, piece + visit_piece);
                for (size_t in_block = piece; in_block < piece_end; in_block += sector) {
                    // The block comes from the device, not the cache: ask
                    // for the sectors ahead while this one is tested.
                    __builtin_prefetch(data + std::min(in_block + 16 * sector, length - 1));
                    if (any_header(carvers, data + in_block, length - in_block))
                        walks.push(block_start + in_block);
                }
                if (visit)
                    visit(block_start + piece, data + piece, piece_end - piece);
            }
            at = block_start + stop;
        }
    }
    settle(UINT64_MAX);
    reports.finish();
    if (!stop_requested(control))
        set_progress(control, 1.0);
    return int64_t(stream.unreadable_sectors());
}

} // namespace libcarve
