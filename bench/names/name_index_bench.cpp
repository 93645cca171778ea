// The memory and the time the deep scan's collection of directory entries
// takes on a volume holding a million of them: sectors of FAT directories,
// each entry a long name of 20 to 30 characters and its short entry, as a
// camera card or a backup disk of many small files holds them. `index_MB`
// is what the process holds more once they are collected (the goal: under
// 200 MB); `collect_MBps` the speed of the collection over those sectors.
// The same for a million exFAT entry sets, half of them deleted.
//
// And the deep scan of the deep-scan bench's volumes (made by
// deep_scan_bench in the current folder; those missing are skipped) with the
// collection and without: `names_ratio`, the fastest scan without over the
// fastest with, of three turns each taken in turn (the goal: >= 0.9). The
// volumes are read through the page cache, so the collection's cost shows
// whole.
#include "libcarve/scan_scope.h"
#include "platform/bytes/little_endian.h"
#include "recovery/exfat/entry_set.h"
#include "recovery/exfat/upcase_table.h"
#include "recovery/names/remnant_collector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t entries = 1'000'000;

// Resident memory of the process, in bytes.
double resident_bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024;
    return 0;
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// "Photo 0000123 of the summer.jpg" and its "PHOTO0~1JPG": two long-name
// slots and the short entry, three 32-byte slots an entry.
std::vector<uint8_t> directory_sectors()
{
    std::vector<uint8_t> bytes(entries * 3 * 32);
    uint8_t* e = bytes.data();
    for (size_t i = 0; i < entries; ++i) {
        const std::string name = "Photo " + std::to_string(i) + " of the summer.jpg";
        uint8_t short_name[11];
        std::memcpy(short_name, "PHOTO0~1JPG", 11);
        uint8_t sum = 0;
        for (const uint8_t c : short_name)
            sum = uint8_t(((sum >> 1) | (sum << 7)) + c);
        static constexpr unsigned offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (int part = 1; part >= 0; --part, e += 32) {
            e[0] = uint8_t((part + 1) | (part == 1 ? 0x40 : 0));
            e[11] = 0x0F;
            e[13] = sum;
            for (unsigned k = 0; k < 13; ++k) {
                const size_t at = size_t(part) * 13 + k;
                put16(e + offsets[k], at < name.size() ? uint16_t(name[at]) : at == name.size() ? 0 : 0xFFFF);
            }
        }
        std::memcpy(e, short_name, 11);
        e[11] = 0x20;
        put16(e + 24, uint16_t((39 << 9) | (7 << 5) | 14));
        put16(e + 26, uint16_t(3 + i));
        put16(e + 28, 4096);
        e += 32;
    }
    return bytes;
}

// "Photo 123 of the summer.jpg" as a File, a Stream Extension and two File
// Name entries, every other set deleted.
std::vector<uint8_t> exfat_sets()
{
    constexpr size_t set_entries = 4;
    std::vector<uint8_t> bytes(entries * set_entries * 32);
    const exfat::upcase_table upcase;
    uint8_t* e = bytes.data();
    for (size_t i = 0; i < entries; ++i, e += set_entries * 32) {
        const std::string ascii = "Photo " + std::to_string(i) + " of the summer.jpg";
        const std::u16string name(ascii.begin(), ascii.end());
        e[0] = exfat::type_file;
        e[1] = set_entries - 1;
        uint8_t* stream = e + 32;
        stream[0] = exfat::type_stream;
        stream[3] = uint8_t(name.size());
        platform::put_le16(stream + 4, upcase.name_hash(name));
        platform::put_le32(stream + 20, uint32_t(3 + i));
        platform::put_le64(stream + 24, 4096);
        for (size_t u = 0; u < name.size(); ++u) {
            uint8_t* part = e + 64 + u / 15 * 32;
            part[0] = exfat::type_name;
            platform::put_le16(part + 2 + 2 * (u % 15), name[u]);
        }
        platform::put_le16(e + 2, exfat::set_checksum(e, set_entries));
        if (i % 2)
            for (size_t k = 0; k < set_entries; ++k)
                e[32 * k] &= uint8_t(~exfat::type_in_use);
    }
    return bytes;
}

void collect_a_million(benchmark::State& state, const std::vector<uint8_t>& sectors)
{
    for (auto _ : state) {
        const double before = resident_bytes();
        names::remnant_collector collector;
        collector.look(0, sectors.data(), sectors.size());
        state.counters["index_MB"] = (resident_bytes() - before) / 1e6;
        state.counters["entries"] = double(collector.found().entries().size());
        benchmark::DoNotOptimize(collector);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * sectors.size()));
    state.counters["collect_MBps"] =
        benchmark::Counter(double(sectors.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void collect_a_million_entries(benchmark::State& state) { collect_a_million(state, directory_sectors()); }
void collect_a_million_exfat_sets(benchmark::State& state) { collect_a_million(state, exfat_sets()); }
BENCHMARK(collect_a_million_entries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(collect_a_million_exfat_sets)->Unit(benchmark::kMillisecond)->Iterations(1);

void no_file(void*, const char*, int64_t, int64_t) {}

double scan_seconds(const std::string& image, bool with_names)
{
    libcarve::carve_control_s control;
    control.callback = no_file;
    names::remnant_collector collector;
    libcarve::scan_scope scope;
    if (with_names)
        scope.visit = [&collector](uint64_t offset, const uint8_t* data, size_t length) {
            collector.look(offset, data, length);
        };
    const auto start = std::chrono::steady_clock::now();
    libcarve::scan(&control, image.c_str(), scope);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void deep_scan_with_names(benchmark::State& state, const std::string& image)
{
    if (!std::filesystem::exists(image)) {
        state.SkipWithError("no such volume here: run deep_scan_bench in this folder first");
        return;
    }
    for (auto _ : state) {
        double without = 1e9, with = 1e9;
        for (int turn = 0; turn < 3; ++turn) {
            without = std::min(without, scan_seconds(image, false));
            with = std::min(with, scan_seconds(image, true));
        }
        state.counters["names_ratio"] = without / with;
        state.counters["scan_MBps"] = double(std::filesystem::file_size(image)) / 1e6 / with;
    }
}
BENCHMARK_CAPTURE(deep_scan_with_names, debian_zeros, std::string("debian-zeros.img"))
    ->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(deep_scan_with_names, debian_random, std::string("debian-random.img"))
    ->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(deep_scan_with_names, mixed, std::string("mixed-random.img"))->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
