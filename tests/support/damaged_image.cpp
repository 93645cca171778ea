/*
 * Writes a disk image together with a GNU ddrescue mapfile beside it at "<image>.map", then
 * installs the image as the only disk. The map text is built from bad sector ranges, each gap
 * becoming a rescued '+' block and each range a '-' block.
 */
#include "damaged_image.h"

#include <cstdio>
#include <fstream>

namespace test_support {

namespace {

// Formats one mapfile line, for example block(1024, 512, '-') gives "0x00000400  0x00000200  -\n".
std::string block(uint64_t pos, uint64_t size, char status)
{
    char line[64];
    std::snprintf(line, sizeof line, "0x%08llX  0x%08llX  %c\n", (unsigned long long)pos,
                  (unsigned long long)size, status);
    return line;
}

} // namespace

std::string ddrescue_mapfile(uint64_t size, const std::vector<sector_range>& bad)
{
    std::string map = "# Mapfile. Created by GNU ddrescue version 1.27\n"
                      "# current_pos  current_status  current_pass\n"
                      "0x00000000     +               1\n"
                      "#      pos        size  status\n";
    // The variable at is a byte offset: ranges are given in 512-byte sectors and converted here.
    // Tracing size 4096 with bad {2,4}: it emits + at 0 of size 1024, - at 1024 of size 1024, then
    // + at 2048 of size 2048.
    uint64_t at = 0;
    for (const sector_range& r : bad) {
        if (r.first * 512 > at)
            map += block(at, r.first * 512 - at, '+');
        // An empty range (end equal to first) adds no '-' line but still moves at forward.
        if (r.end > r.first)
            map += block(r.first * 512, (r.end - r.first) * 512, '-');
        at = r.end * 512;
    }
    if (size > at)
        map += block(at, size - at, '+');
    return map;
}

damaged_image::damaged_image(const std::vector<uint8_t>& bytes, const std::vector<sector_range>& bad)
    : path_(dir_.file("disk.img"))
{
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(path_ + ".map") << ddrescue_mapfile(bytes.size(), bad);
    use_disks({path_});
}

} // namespace test_support
