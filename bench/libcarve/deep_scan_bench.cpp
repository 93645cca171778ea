// Deep scan of wiped FAT32 volumes full of real files, against the limit of
// reading the same image sequentially and against PhotoRec, in one run. Each
// image is disk 0 of the image backend and is read as the engine reads a
// device (unbuffered); PhotoRec reads the image file (buffered). Volumes:
// the carving samples and more (mixed), and Debian's own files with free
// space zeroed or holding old random data.
//   ratio_median   = the median over nine turns of a scan's speed against
//                    the sequential read just before it, both unbuffered
//   ratio          = the fastest scan against the fastest read
//   scan_first_MBps = the first scan of the run alone, fresh buffers and all
//   vs_photorec    = PhotoRec's median time (three runs) over the scan's
//   exact_*        = files put in given back byte for byte;
//   false_*        = files found that match none
//   *_cached_MBps  = the same reads through the page cache (the image as a file)
// Volumes of bulk content (a cut tar of /usr, one gzip stream, a zip of
// thousands of files), against the same read and PhotoRec:
//   read_per_byte  = bytes the scan read from the device per byte of volume
// The images are made in the current folder and reused while they are there.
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

// What came back of the files put in: how many of them byte for byte, and
// how many files found match none.
struct recovery_score {
    int exact = 0;
    int unmatched = 0;
};

// The files put into the volume, by size, to tell an exact recovery.
class originals {
public:
    explicit originals(const std::string& list)
    {
        std::ifstream in(list);
        for (std::string path; std::getline(in, path);) {
            std::vector<uint8_t> bytes = file_bytes(path);
            by_size_[bytes.size()].push_back({std::move(bytes), false});
            ++count_;
        }
    }
    recovery_score score(const std::vector<std::vector<uint8_t>>& found)
    {
        for (auto& [size, files] : by_size_)
            for (original& o : files)
                o.back = false;
        recovery_score s;
        for (const std::vector<uint8_t>& bytes : found) {
            original* o = match(bytes);
            if (!o) {
                ++s.unmatched;
            } else if (!o->back) {
                o->back = true;
                ++s.exact;
            }
        }
        return s;
    }
    size_t count() const { return count_; }

private:
    struct original {
        std::vector<uint8_t> bytes;
        bool back; // given back by the scan being scored
    };
    original* match(const std::vector<uint8_t>& bytes)
    {
        const auto found = by_size_.find(bytes.size());
        if (found == by_size_.end())
            return nullptr;
        for (original& o : found->second)
            if (o.bytes == bytes)
                return &o;
        return nullptr;
    }
    std::map<size_t, std::vector<original>> by_size_;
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

// Bytes this process has read so far, whatever the way.
uint64_t bytes_read_so_far()
{
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        uint64_t value = 0;
        io >> value;
        if (key == "rchar:")
            return value;
    }
    return 0;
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

// The volume `<files>-<free>.img` in the current folder, made when it is
// not there complete (with its list of files), else reused.
std::string volume_image(const std::string& files, const std::string& free, int size_mb)
{
    const std::string image = files + "-" + free + ".img";
    if (fs::exists(image + ".files"))
        return image;
    const std::string command = "python3 " WIPED_VOLUME_SCRIPT " " + image + " " + std::to_string(size_mb) + " " +
                                image + ".scratch --files " + files + " --free " + free;
    return std::system(command.c_str()) == 0 ? image : std::string();
}

constexpr int timed_turns = 9;
constexpr int photorec_turns = 3;

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// PhotoRec over the image into `out`: its time, and the files it wrote.
double photorec_seconds(const std::string& image, const fs::path& out)
{
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string command = "photorec /log /d " + (out / "f").string() + " /cmd " + image +
                                " partition_none,options,paranoid,fileopt,everything,enable,search"
                                " > /dev/null 2>&1";
    const auto start = clock_type::now();
    return std::system(command.c_str()) == 0 ? seconds_since(start) : -1;
}

std::vector<std::string> files_below(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "report.xml" &&
            entry.path().filename() != "photorec.log")
            out.push_back(entry.path().string());
    return out;
}

void deep_scan(benchmark::State& state, const std::string& files, const std::string& free, int size_mb)
{
    const std::string image = volume_image(files, free, size_mb);
    if (image.empty()) {
        state.SkipWithError("could not build the wiped volume (python3, mkfs.fat, mtools)");
        return;
    }
    originals put(image + ".files");
    libcarve::initialise("./Zorvane.conf");
    platform::set_backend(platform::image_backend::from_list(image));
    const std::string device = "\\\\.\\PhysicalDrive0";
    const double megabytes = double(fs::file_size(image)) / 1e6;
    sequential_read(image); // the same cache state for every reader below

    for (auto _ : state) {
        // Read and scan are timed in turns: the median of each scan against
        // the read just before it, and the fastest of each, the run least
        // disturbed by the rest of the machine and by first touching fresh
        // memory.
        std::vector<found_file> found;
        std::vector<double> reads, scans, turn_ratios;
        for (int turn = 0; turn < timed_turns; ++turn) {
            reads.push_back(read_seconds(device));
            std::vector<found_file> again;
            scans.push_back(scan_seconds(device, turn == 0 ? found : again));
            turn_ratios.push_back(reads.back() / scans.back());
        }
        const double read = *std::min_element(reads.begin(), reads.end());
        const double scan = *std::min_element(scans.begin(), scans.end());
        const double read_cached = read_seconds(image);
        std::vector<found_file> found_cached;
        const double scan_cached = scan_seconds(image, found_cached);

        std::vector<std::vector<uint8_t>> ours;
        for (const found_file& f : found)
            ours.push_back(recover(device, f));
        const recovery_score mine = put.score(ours);
        state.counters["read_MBps"] = megabytes / read;
        state.counters["scan_MBps"] = megabytes / scan;
        state.counters["scan_first_MBps"] = megabytes / scans.front();
        state.counters["ratio"] = read / scan;
        state.counters["ratio_median"] = median(turn_ratios);
        state.counters["read_cached_MBps"] = megabytes / read_cached;
        state.counters["scan_cached_MBps"] = megabytes / scan_cached;
        state.counters["files_put"] = double(put.count());
        state.counters["exact_ours"] = mine.exact;
        state.counters["false_ours"] = mine.unmatched;

        const fs::path out = image + ".photorec";
        std::vector<double> photorec;
        for (int turn = 0; turn < photorec_turns; ++turn)
            if (const double seconds = photorec_seconds(image, out); seconds > 0)
                photorec.push_back(seconds);
        if (!photorec.empty()) {
            std::vector<std::vector<uint8_t>> theirs;
            for (const std::string& path : files_below(out))
                theirs.push_back(file_bytes(path));
            const recovery_score its = put.score(theirs);
            state.counters["photorec_MBps"] = megabytes / median(photorec);
            state.counters["vs_photorec"] = median(photorec) / median(scans);
            state.counters["exact_photorec"] = its.exact;
            state.counters["false_photorec"] = its.unmatched;
        }
        fs::remove_all(out);
    }
}

// The volume `bulk-<content>.img` in the current folder, made when missing.
std::string bulk_image(const std::string& content, int size_mb)
{
    const std::string image = "bulk-" + content + ".img";
    if (fs::exists(image))
        return image;
    const std::string command =
        "python3 " BULK_VOLUME_SCRIPT " " + image + " " + std::to_string(size_mb) + " --content " + content;
    return std::system(command.c_str()) == 0 ? image : std::string();
}

void bulk_scan(benchmark::State& state, const std::string& content, int size_mb)
{
    const std::string image = bulk_image(content, size_mb);
    if (image.empty()) {
        state.SkipWithError("could not build the bulk volume (python3, tar)");
        return;
    }
    libcarve::initialise("./Zorvane.conf");
    platform::set_backend(platform::image_backend::from_list(image));
    const std::string device = "\\\\.\\PhysicalDrive0";
    const double bytes = double(fs::file_size(image));
    sequential_read(image);

    for (auto _ : state) {
        constexpr int turns = 3;
        std::vector<double> reads, scans, read_per_byte;
        for (int turn = 0; turn < turns; ++turn) {
            reads.push_back(read_seconds(device));
            std::vector<found_file> found;
            const uint64_t before = bytes_read_so_far();
            scans.push_back(scan_seconds(device, found));
            read_per_byte.push_back(double(bytes_read_so_far() - before) / bytes);
        }
        const double read = *std::min_element(reads.begin(), reads.end());
        const double scan = *std::min_element(scans.begin(), scans.end());
        state.counters["read_MBps"] = bytes / 1e6 / read;
        state.counters["scan_MBps"] = bytes / 1e6 / scan;
        state.counters["ratio"] = read / scan;
        state.counters["read_per_byte"] = median(read_per_byte);
        const fs::path out = image + ".photorec";
        std::vector<double> photorec;
        for (int turn = 0; turn < photorec_turns; ++turn)
            if (const double seconds = photorec_seconds(image, out); seconds > 0)
                photorec.push_back(seconds);
        fs::remove_all(out);
        if (!photorec.empty()) {
            state.counters["photorec_MBps"] = bytes / 1e6 / median(photorec);
            state.counters["vs_photorec"] = median(photorec) / median(scans);
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(deep_scan, mixed, "mixed", "random", 256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(deep_scan, debian_zeros, "debian", "zeros", 1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(deep_scan, debian_random, "debian", "random", 1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bulk_scan, tar, "tar", 1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bulk_scan, gz, "gz", 1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bulk_scan, zip, "zip", 1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
