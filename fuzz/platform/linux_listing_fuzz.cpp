// The Linux backend over a fake machine whose sysfs values, udev records,
// mountinfo and device bytes are the fuzzer's texts: listing disks and
// volumes and naming their file systems. Never the real /sys, /proc or /dev.
#include "platform/device_backend.h"
#include "platform/fs/probe.h"
#include "platform/linux_backend.h"
#include "platform/linux_disk_listing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files of the fake machine the input fills, in input order, each
// section ending at a zero byte. Files past the input's end are missing.
const char* const fuzzed_files[] = {
    "proc/self/mountinfo",
    "sys/block/sda/size",
    "sys/block/sda/dev",
    "sys/block/sda/removable",
    "sys/block/sda/queue/logical_block_size",
    "sys/block/sda/device/model",
    "sys/block/sda/sda1/partition",
    "sys/block/sda/sda1/start",
    "sys/block/sda/sda1/size",
    "sys/block/sda/sda1/dev",
    "sys/block/sda/sda2/partition",
    "sys/block/sda/sda2/dev",
    "run/udev/data/b8:0",
    "run/udev/data/b8:1",
    "sys/block/loop0/size",
    "sys/block/loop0/dev",
    "sys/block/loop0/ro",
    "loop0.img",
    "dev/loop0",
    "run/udev/data/b7:0",
};

const fs::path& machine_root()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "linux_listing_fuzz_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] { fs::remove_all(machine_root()); });
        return fs::path(pattern);
    }();
    return root;
}

void write_file(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> sections_of(const uint8_t* data, size_t size)
{
    std::vector<std::string> sections;
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t at = 0; at < size && sections.size() < std::size(fuzzed_files);) {
        size_t end = at;
        while (end < size && text[end] != 0)
            ++end;
        sections.emplace_back(text + at, end - at);
        at = end + 1;
    }
    return sections;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& root = machine_root();
    for (const auto& entry : fs::directory_iterator(root))
        fs::remove_all(entry.path());
    const std::vector<std::string> sections = sections_of(data, size);
    for (size_t i = 0; i < sections.size(); ++i)
        write_file(root / fuzzed_files[i], sections[i]);
    // The disks listed need their folders and nodes even when the input
    // leaves their files out; the loop device's backing file is the fake one.
    fs::create_directories(root / "sys" / "block" / "sda");
    fs::create_directories(root / "sys" / "block" / "loop0");
    write_file(root / "sys" / "block" / "loop0" / "loop" / "backing_file", (root / "loop0.img").string());
    if (!fs::exists(root / "dev" / "sda"))
        write_file(root / "dev" / "sda", "");

    for (const std::string& a : sections)
        for (const std::string& b : sections)
            if (platform::detail::natural_less(a, b) && (a == b || platform::detail::natural_less(b, a)))
                std::abort();

    const platform::udisks_opener refuse = [](const std::string&, bool) {
        return platform::udisks_reply{-1, "refused", true};
    };
    const platform::linux_backend machine({root / "sys", root / "proc", root / "dev", root / "run" / "udev"},
                                          refuse);
    for (const platform::disk_entry& disk : machine.disks()) {
        uint64_t bytes = 0;
        machine.disk_size(disk, bytes);
        machine.changed_since_listing(disk);
    }
    for (const platform::volume_entry& volume : machine.volumes()) {
        platform::detail::fs_info info;
        machine.file_system(volume, info);
        if (volume.mount_paths.empty())
            std::abort();
    }
    return 0;
}
