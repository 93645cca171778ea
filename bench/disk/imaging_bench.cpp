// Imaging speed of a sound disk against `dd` in the same run, the best of
// three runs each: `dd iflag=direct bs=1M` reading the image to /dev/null
// (the read limit) and copying it into a file with conv=fsync (the copy
// limit). The image (./imaging-bench.img, ZORVANE_BENCH_GIB GiB, default 1)
// is made once of pseudo-random bytes, none of them a zero page, so that
// every byte is read from the disk and written; run it on a disk file
// system (not tmpfs), where unbuffered reads bypass the page cache.
#include "disk/disk_imaging.h"
#include "platform/open_bytes.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace ts = test_support;

namespace {

bool make_image(const std::string& path, uint64_t size)
{
    std::fprintf(stderr, "writing %s (%llu pseudo-random bytes), once\n", path.c_str(),
                 static_cast<unsigned long long>(size));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(1);
    std::vector<uint64_t> block((1 << 20) / 8);
    for (uint64_t written = 0; out && written < size; written += block.size() * 8) {
        for (uint64_t& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
    }
    return bool(out.flush());
}

// One run of the imaging engine from the start; false when it failed.
bool image_once(const std::string& copy)
{
    std::filesystem::remove(copy + ".map");
    platform::opened_bytes disk =
        platform::open_bytes("\\\\.\\PhysicalDrive0", platform::device::generic_read, platform::device::no_buffering);
    std::string why;
    const auto image = disk.bytes ? platform::image_file::open(copy, disk.bytes->size(), true, why) : nullptr;
    if (!image)
        return false;
    rescue_blocks blocks(disk.bytes->size());
    disk_imaging imaging(*disk.bytes, *image, blocks, copy + ".map");
    platform::job_control control;
    const imaging_end end = imaging.run(0, control, [](const imaging_figures&) {});
    return end.error.empty() && imaging.figures().rescued == disk.bytes->size();
}

} // namespace

int main()
{
    const char* gib = std::getenv("ZORVANE_BENCH_GIB");
    const uint64_t size = std::stoull(gib && *gib ? gib : "1") << 30;
    const std::string image = std::filesystem::absolute("imaging-bench.img").string();
    const std::string copy = std::filesystem::absolute("imaging-bench-copy.img").string();
    std::error_code ec;
    if ((std::filesystem::file_size(image, ec) != size || ec) && !make_image(image, size)) {
        std::fprintf(stderr, "imaging_bench: cannot write %s\n", image.c_str());
        return 1;
    }
    ts::use_disks({image});
    bool imaged = true;
    const double ours = ts::best_seconds(3, [&] { imaged = image_once(copy) && imaged; });
    const double read = ts::best_seconds(3, [&] {
        ts::run("dd if='" + image + "' of=/dev/null iflag=direct bs=1M status=none");
    });
    const double copied = ts::best_seconds(3, [&] {
        ts::run("dd if='" + image + "' of='" + copy + "' iflag=direct bs=1M conv=fsync status=none");
    });
    std::filesystem::remove(copy);
    std::filesystem::remove(copy + ".map");
    if (!imaged) {
        std::fprintf(stderr, "imaging_bench: the imaging of %s failed\n", image.c_str());
        return 1;
    }
    std::printf("imaging %.3f s, dd direct read %.3f s, dd direct copy %.3f s (%s)\n", ours, read, copied,
                image.c_str());
    std::printf("imaging / dd direct read speed: %.2f\n", read / ours);
    std::printf("imaging / dd direct copy speed: %.2f\n", copied / ours);
    return 0;
}
