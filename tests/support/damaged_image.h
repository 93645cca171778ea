// A disk image as GNU ddrescue leaves one of a failing disk: the image file
// and its mapfile ("disk.img.map"), which marks the given sectors bad, so
// that reading them fails as a medium error would.
#pragma once

#include "test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct sector_range {
    uint64_t first = 0;
    uint64_t end = 0; // exclusive
};

// The ddrescue mapfile of a disk of `size` bytes whose 512-byte sectors in
// `bad` (ascending, apart) were not rescued ('-'), the rest were ('+').
std::string ddrescue_mapfile(uint64_t size, const std::vector<sector_range>& bad);

class damaged_image {
public:
    // Writes the image and its map, and installs them as \\.\PhysicalDrive0,
    // the only disk.
    damaged_image(const std::vector<uint8_t>& bytes, const std::vector<sector_range>& bad);
    const std::string& path() const { return path_; }

private:
    scratch_dir dir_;
    std::string path_;
};

} // namespace test_support
