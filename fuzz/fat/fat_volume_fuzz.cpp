// Arbitrary bytes as the start of a disk: mount at the offset its first
// partition entry or sector 0 gives, walk every directory the way
// the FAT engine does, and read every file found, over free clusters and along
// its chain. No crash, no hang, bounded memory.
#include "fat_walk.h"

#include "platform/bytes/byte_source.h"
#include "platform/bytes/little_endian.h"
#include "recovery/fat/fat_volume.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t disk_bytes = 8 << 20; // the rest of the disk reads as zeros
constexpr size_t max_rows = 20000;
constexpr unsigned max_files = 64;
constexpr unsigned max_chunks = 64; // per file read

std::vector<uint8_t> disk(disk_bytes);
size_t disk_used = 0; // bytes of the last input, the rest being zeros
platform::memory_source source(disk);
fat_fs_s fs;

void write_image(const uint8_t* data, size_t size)
{
    std::memset(disk.data(), 0, disk_used);
    if (size)
        std::memcpy(disk.data(), data, size);
    disk_used = size;
}

void read_file(uint32_t cluster, uint32_t size, int deleted)
{
    fat_file_s file;
    file.fs = &fs;
    file.mount_id = fs.mount_id;
    file.flags = fat_file_read;
    file.size = size;
    file.start_cluster = cluster;
    static uint8_t buffer[4096];
    for (unsigned i = 0; i < max_chunks; ++i) {
        uint32_t got = 0;
        if (f_readdata(&file, buffer, sizeof buffer, &got, deleted) != fat_ok || got == 0)
            return;
        if (got > sizeof buffer)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsetenv("ZORVANE_DEBUG_LOG");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > disk_bytes)
        return 0;
    write_image(data, size);
    // The volume at sector 0, or where the first partition entry says it starts.
    const uint64_t start = size >= 512 && (data[0] & 1) ? platform::le32(data + 454) % (disk_bytes / 512) : 0;
    if (f_mount(&fs, source, start * 512) != fat_ok)
        return 0;

    unsigned files = 0;
    for (const walk_row& row : walk_volume(&fs, max_rows)) {
        if ((row.attributes & fat_attr_directory) || files >= max_files)
            continue;
        ++files;
        read_file(row.cluster, row.size, 1);
        read_file(row.cluster, row.size, 0);
    }
    return 0;
}
