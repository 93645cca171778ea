// Where a carved file came from, as what is left of the file system tells.
#pragma once

#include "recovery/names/remnant_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace names {

struct file_origin {
    // Its path with its name: "/DCIM/100CANON/IMG_0001.JPG"; where the chain
    // of folders breaks, the path starts at the first folder known, under
    // "/?" ("/?/100CANON/IMG_0001.JPG").
    std::u16string path;
    remnant_source source = remnant_source::fat;
    int64_t modified = 0; // seconds since 1970-01-01 UTC; 0 where unknown
    int64_t created = 0;
    int64_t accessed = 0;
};

// A carved file's place on the volume, and its type by extension.
struct carved_extent {
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string extension{};
};

// Whether `position` lies inside one of `carved`, sorted by offset: entries
// there are a file's content (a disk image in an archive), not the volume's.
bool inside_carved(const std::vector<carved_extent>& carved, uint64_t position);


} // namespace names
