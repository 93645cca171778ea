// Which walked candidates a scan reports: taken in offset order, a
// candidate inside a file already found is dropped, except inside one whose
// size only its header claims. That one may hide files written over its
// content since, so it is held back while the scan reads on through it: a
// proven file found there is reported, and the claimed file ends where the
// first such file begins.
#pragma once

#include "libcarve/carver.h"
#include "libcarve/libcarve.h"

#include <cstdint>
#include <optional>

namespace libcarve {

class file_reports {
public:
    explicit file_reports(const carve_control_s& control) : control_(control) {}

    // The walked candidate at `offset`; offsets only grow from call to call.
    void take(uint64_t offset, const found_file& file);
    // Reports the held file, if any, whole: the scan has read past it, or
    // ends.
    void finish() { release_held(UINT64_MAX); }
    // Every byte below lies inside a file already taken whose content is
    // not searched: no candidate there is wanted.
    uint64_t covered_end() const { return covered_end_; }

private:
    struct held_file {
        uint64_t offset;
        found_file file;
    };
    // Reports the held file cut at `end`.
    void release_held(uint64_t end);
    void report(uint64_t offset, const found_file& file) const;

    const carve_control_s& control_;
    uint64_t covered_end_ = 0;
    uint64_t claimed_end_ = 0; // below: inside a claimed extent, proven files only
    std::optional<held_file> held_;
};

} // namespace libcarve
