// Partition search time as a ratio to the machine's sequential read of the
// same image, in turns within one run: the image read unbuffered (O_DIRECT)
// in 16 MiB blocks, as `dd iflag=direct bs=16M` reads it. Both count the
// image's bytes, so the ratio of throughputs printed is the inverse ratio of
// the times.
//
// The image (./partition-search.img, ZORVANE_BENCH_GIB GiB, default 2) is
// made here once, of the bytes of the files under /usr one after another,
// repeated as needed: real data, as a sparse or zero file would read without
// touching the disk. It holds one NTFS boot sector near its end, whose volume
// reaches the end; the search reads everything before it, and must find
// exactly that volume. Run it on a disk file system (not tmpfs), where
// unbuffered reads bypass the page cache.
#include "partition/partition_repair.h"
#include "platform/aligned_buffer.h"
#include "platform/device_table.h"
#include "platform/image_backend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t sector = 512;
constexpr size_t copy_bytes = 1u << 20;
constexpr size_t dd_block = 16u << 20;

std::string image_path;
uint64_t image_size = 0;
drive_item_s bench_drive;
partition_item_s planted;

bool write_all(int fd, const void* bytes, size_t length)
{
    return ::write(fd, bytes, length) == ssize_t(length);
}

// Appends the bytes of the regular file `from` to `to` until `left` is 0.
bool append_file(int to, const fs::path& from, std::vector<char>& buffer, uint64_t& left)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return true; // unreadable files are left out
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t got = ::read(in, buffer.data(), std::min<uint64_t>(buffer.size(), left));
        if (got <= 0)
            break;
        ok = write_all(to, buffer.data(), size_t(got));
        left -= uint64_t(got);
    }
    ::close(in);
    return ok;
}

// The files under /usr, one after another, as often as it takes.
bool fill_from_usr(const std::string& path, uint64_t size)
{
    std::fprintf(stderr, "writing %s (%llu bytes from the files under /usr), once\n", path.c_str(),
                 static_cast<unsigned long long>(size));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::vector<char> buffer(copy_bytes);
    uint64_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        const uint64_t before = left;
        std::error_code ec;
        const auto options = fs::directory_options::skip_permission_denied;
        for (fs::recursive_directory_iterator it("/usr", options, ec), end; ok && left > 0 && !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec))
                ok = append_file(fd, it->path(), buffer, left);
        ok = ok && left < before;
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    return ok;
}

std::vector<uint8_t> ntfs_boot_sector(uint64_t total_sectors_field)
{
    std::vector<uint8_t> s(sector, 0);
    std::memcpy(s.data(), "\xEB\x52\x90NTFS    ", 11);
    for (int i = 0; i < 8; ++i)
        s[0x28 + i] = uint8_t(total_sectors_field >> (8 * i));
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

// One NTFS volume from 2048 sectors (and a few, off any block boundary)
// before the drive's end to the image's end.
bool plant_partition()
{
    const uint64_t start = bench_drive.size / sector - 2048 - 5;
    const uint64_t last = image_size / sector - 1;
    const std::vector<uint8_t> boot = ntfs_boot_sector(last - start);
    const int fd = ::open(image_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, boot.data(), boot.size(), off_t(start * sector)) == ssize_t(boot.size()) &&
                    ::fsync(fd) == 0;
    ::close(fd);
    planted = {QStringLiteral("NTFS"), 7, start, last};
    return ok;
}

double seconds_since(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void sequential_read(benchmark::State& state)
{
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const platform::aligned_buffer buffer = platform::make_aligned_buffer(dd_block);
        const int fd = ::open(image_path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        if (!buffer || fd < 0) {
            state.SkipWithError("cannot read the image unbuffered");
            return;
        }
        uint64_t total = 0;
        for (ssize_t got; (got = ::pread(fd, buffer.get(), dd_block, off_t(total))) > 0;)
            total += uint64_t(got);
        ::close(fd);
        state.SetIterationTime(seconds_since(begin));
        if (total != image_size) {
            state.SkipWithError("the image did not read to its end");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * image_size));
}

void partition_search(benchmark::State& state)
{
    partition_repair_c worker;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (worker.scan(bench_drive) != 0) {
            state.SkipWithError("cannot open the image");
            return;
        }
        state.SetIterationTime(seconds_since(begin));
        if (worker.found() != QList<partition_item_s>{planted} || !worker.complete()) {
            state.SkipWithError("the search did not find exactly the planted partition");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * image_size));
}

// Keeps the median throughput of each benchmark for the ratio.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    ratio_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.aggregate_name == "median" && run.counters.count("bytes_per_second"))
                median[run.run_name.function_name] = run.counters.at("bytes_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> median;
};

} // namespace

int main(int argc, char** argv)
{
    const char* gib = std::getenv("ZORVANE_BENCH_GIB");
    image_size = std::stoull(gib && *gib ? gib : "2") << 30;
    image_path = fs::absolute("partition-search.img").string();
    std::error_code ec;
    if ((fs::file_size(image_path, ec) != image_size || ec) && !fill_from_usr(image_path, image_size)) {
        std::fprintf(stderr, "cannot write %s\n", image_path.c_str());
        return 1;
    }
    platform::set_backend(platform::image_backend::from_list(image_path));
    enumerate_drives();
    if (drive_list().size() < 2) {
        std::fprintf(stderr, "the image backend does not offer %s\n", image_path.c_str());
        return 1;
    }
    bench_drive = drive_list()[1];
    if (!plant_partition()) {
        std::fprintf(stderr, "cannot write the boot sector into %s\n", image_path.c_str());
        return 1;
    }

    for (auto* b : {benchmark::RegisterBenchmark("sequential_read", sequential_read),
                    benchmark::RegisterBenchmark("partition_search", partition_search)})
        b->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);

    // Alternate the two so that both see the same state of the machine.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double read = reporter.median["sequential_read"];
    const double search = reporter.median["partition_search"];
    if (read > 0 && search > 0)
        std::printf("partition search / sequential read throughput: %.3f (%.0f / %.0f MB/s, %s)\n",
                    search / read, search / 1e6, read / 1e6, image_path.c_str());
    return 0;
}
