// Real sample files of every carved type, made once per test run by
// make_samples.py, and disk images that lay them out at sector starts.
#pragma once

#include "libcarve/carver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace libcarve_test {

struct sample {
    std::string name;
    std::string extension;
    std::vector<uint8_t> bytes;
};

// Every sample; empty when python3 is missing (callers skip). Throws when
// the script that makes them fails.
const std::vector<sample>& samples();

// The sample of that file name, or null.
const sample* named(const std::string& name);

// The first carver whose header test accepts `bytes`, as a scan tries them;
// null when none does.
const libcarve::carver* carver_for(const std::vector<uint8_t>& bytes);

// Random bytes, the same for the same seed.
std::vector<uint8_t> junk(size_t length, uint32_t seed);

// A ustar archive of (name, data) members, with its end-of-archive blocks.
using tar_members = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
std::vector<uint8_t> ustar(const tar_members& members);

struct placed {
    const sample* file;
    uint64_t offset;
};

// Lays `files` out at sector starts with junk or zero sectors between them;
// returns the image bytes and where each file went.
std::vector<uint8_t> layout(const std::vector<const sample*>& files, std::vector<placed>& where,
                            uint32_t seed);

} // namespace libcarve_test
