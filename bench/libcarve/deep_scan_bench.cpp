// Deep scan of a wiped FAT32 volume full of real files, against the limit of
// reading the same image sequentially and against PhotoRec, in one run. The
// image is disk 0 of the image backend and is read as the engine reads a
// device (unbuffered); PhotoRec reads the image file (buffered).
//   ratio          = deep-scan MB/s over sequential-read MB/s, both unbuffered,
//                    each the fastest of fifteen runs in turns
//   ratio_median   = the median over those turns of each scan against the
//                    read just before it
//   scan_first_MBps = the first scan of the run alone, fresh buffers and all
//   vs_photorec    = deep-scan MB/s over PhotoRec MB/s
//   exact_*        = files given back byte for byte; false_* = files that match none
//   *_cached_MBps  = the same reads through the page cache (the image as a file)
// ZORVANE_BENCH_IMAGE names an image to use instead (with <image>.files).
#include "libcarve/libcarve.h"
#include "platform/device.h"
#include "platform/device_table.h"
#include "platform/image_backend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files put into the volume, by size, to tell an exact recovery.
class originals {
public:
    explicit originals(const std::string& list)
    {
        std::ifstream in(list);
        for (std::string path; std::getline(in, path);) {
            std::vector<uint8_t> bytes = file_bytes(path);
            by_size_[bytes.size()].push_back(std::move(bytes));
            ++count_;
        }
    }
    bool matches(const std::vector<uint8_t>& bytes) const
    {
        const auto found = by_size_.find(bytes.size());
        if (found == by_size_.end())
            return false;
        for (const auto& original : found->second)
            if (original == bytes)
                return true;
        return false;
    }
    size_t count() const { return count_; }

private:
    std::map<size_t, std::vector<std::vector<uint8_t>>> by_size_;
    size_t count_ = 0;
};

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

uint64_t sequential_read(const std::string& path)
{
    platform::device::handle* h =
        platform::device::open(path, platform::device::generic_read, platform::device::no_buffering);
    if (!h)
        return 0;
    // The same buffers the scan reads into: huge-page aligned, huge pages
    // asked for, and kept from one read to the next as the scan keeps its own.
    const size_t block = 4u << 20;
    static uint8_t* const buffer = [] {
        auto* b = static_cast<uint8_t*>(std::aligned_alloc(2u << 20, block));
        ::madvise(b, block, MADV_HUGEPAGE);
        return b;
    }();
    uint64_t total = 0;
    uint32_t got = 0;
    while (platform::device::read(h, buffer, uint32_t(block), &got) && got > 0)
        total += got;
    platform::device::close(h);
    return total;
}

struct found_file {
    int64_t offset, size;
};

void on_found(void* user, const char*, int64_t offset, int64_t size)
{
    static_cast<std::vector<found_file>*>(user)->push_back({offset, size});
}

double scan_seconds(const std::string& device, std::vector<found_file>& found)
{
    libcarve::carve_control_s control;
    control.user = &found;
    control.callback = on_found;
    const auto start = clock_type::now();
    libcarve::scan(&control, device.c_str());
    return seconds_since(start);
}

double read_seconds(const std::string& device)
{
    const auto start = clock_type::now();
    sequential_read(device);
    return seconds_since(start);
}

std::vector<uint8_t> recover(const std::string& path, const found_file& f)
{
    std::vector<uint8_t> out;
    libcarve::carve_handle* h = libcarve::open(path.c_str());
    libcarve::seek(h, f.offset, 0);
    std::vector<uint8_t> buffer(8192);
    for (int64_t left = f.size; left > 0;) {
        const int32_t got = libcarve::read(h, buffer.data(), 8192);
        if (got <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::min<int64_t>(got, left));
        left -= got;
    }
    libcarve::close(h);
    return out;
}

std::string image_path(const fs::path& scratch)
{
    if (const char* given = std::getenv("ZORVANE_BENCH_IMAGE"))
        return given;
    const std::string image = (scratch / "wiped.img").string();
    const std::string command = "python3 " WIPED_VOLUME_SCRIPT " " + image + " 256 " + (scratch / "files").string();
    if (std::system(command.c_str()) != 0)
        return {};
    return image;
}

constexpr int timed_turns = 15;

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void deep_scan(benchmark::State& state)
{
    const fs::path scratch = fs::temp_directory_path() / ("zorvane-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string image = image_path(scratch);
    if (image.empty()) {
        state.SkipWithError("could not build the wiped volume (python3, mkfs.fat, mtools)");
        return;
    }
    const originals put(image + ".files");
    libcarve::initialise("./Zorvane.conf");
    platform::set_backend(platform::image_backend::from_list(image));
    const std::string device = "\\\\.\\PhysicalDrive0";
    const double megabytes = double(fs::file_size(image)) / 1e6;
    sequential_read(image); // the same cache state for every reader below

    for (auto _ : state) {
        // Read and scan are timed in turns; the fastest of each counts, the
        // run least disturbed by the rest of the machine and by first
        // touching fresh memory.
        double read = read_seconds(device);
        std::vector<found_file> found;
        double scan = scan_seconds(device, found);
        const double first_scan = scan;
        std::vector<double> turn_ratios{read / scan};
        for (int turn = 1; turn < timed_turns; ++turn) {
            const double read_turn = read_seconds(device);
            std::vector<found_file> again;
            const double scan_turn = scan_seconds(device, again);
            turn_ratios.push_back(read_turn / scan_turn);
            read = std::min(read, read_turn);
            scan = std::min(scan, scan_turn);
        }
        const double read_cached = read_seconds(image);
        std::vector<found_file> found_cached;
        const double scan_cached = scan_seconds(image, found_cached);

        int exact = 0;
        for (const found_file& f : found)
            exact += put.matches(recover(device, f));
        state.counters["read_MBps"] = megabytes / read;
        state.counters["scan_MBps"] = megabytes / scan;
        state.counters["scan_first_MBps"] = megabytes / first_scan;
        state.counters["ratio"] = read / scan;
        state.counters["ratio_median"] = median(turn_ratios);
        state.counters["read_cached_MBps"] = megabytes / read_cached;
        state.counters["scan_cached_MBps"] = megabytes / scan_cached;
        state.counters["files_put"] = double(put.count());
        state.counters["exact_ours"] = exact;
        state.counters["false_ours"] = double(found.size()) - exact;

        const fs::path out = scratch / "photorec";
        fs::remove_all(out);
        const std::string photorec = "cd " + scratch.string() + " && photorec /log /d " + out.string() + " /cmd " + image +
                                     " partition_none,options,paranoid,fileopt,everything,enable,search"
                                     " > /dev/null 2>&1";
        const auto start = clock_type::now();
        if (std::system(photorec.c_str()) == 0) {
            const double photorec_seconds = seconds_since(start);
            int photorec_exact = 0, photorec_total = 0;
            for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
                if (!entry.is_regular_file() || entry.path().string().rfind(out.string(), 0) != 0 ||
                    entry.path().filename() == "report.xml")
                    continue;
                ++photorec_total;
                photorec_exact += put.matches(file_bytes(entry.path().string()));
            }
            state.counters["photorec_MBps"] = megabytes / photorec_seconds;
            state.counters["vs_photorec"] = photorec_seconds / scan;
            state.counters["exact_photorec"] = photorec_exact;
            state.counters["false_photorec"] = photorec_total - photorec_exact;
        }
    }
    fs::remove_all(scratch); // a given image lies elsewhere and stays
}

} // namespace

BENCHMARK(deep_scan)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
