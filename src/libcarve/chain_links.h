// Where walks of chained formats passed a link of their chain: a tar
// member's header, a zip local header, an MPEG pack. Such a link at a
// sector start is a candidate of the same type, but no file starts there:
// a walk from it follows the same chain, to the rest of the file or to the
// same break. Shared by every walk of a scan, so that a chain is walked
// once, not once from each of its links (which made a cut archive of
// thousands of members cost thousands of walks over it).
#pragma once

#include "libcarve/carver.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace libcarve {

class chain_links {
public:
    // A walk of `c` passed a link at `offset`.
    void add(const carver& c, uint64_t offset);
    bool holds(const carver& c, uint64_t offset) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<const carver*, std::unordered_set<uint64_t>> links_;
};

} // namespace libcarve
