// GNU ddrescue's mapfile of a disk image: which stretches of the disk it
// rescued ('+', finished) and which it did not (not tried, not trimmed, not
// scraped, bad sector, or not named at all). Comment lines begin with '#';
// the first other line is the current position ("pos status [pass]"), each
// line after it a block "pos size status", numbers in hex (0x) or decimal,
// blocks in ascending order without overlaps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ddrescue_map {
public:
    struct area {
        uint64_t start = 0;
        uint64_t end = 0; // exclusive
    };

    ddrescue_map() = default;
    // Areas in ascending order, not overlapping.
    explicit ddrescue_map(std::vector<area> finished);

    // The finished areas, in order, adjacent ones joined.
    const std::vector<area>& finished() const { return finished_; }
    // Every byte of [offset, offset + length) was rescued.
    bool rescued(uint64_t offset, uint64_t length) const;

private:
    std::vector<area> finished_;
};

// One block line of a mapfile: a stretch of the disk and its status.
struct ddrescue_block {
    uint64_t start = 0;
    uint64_t end = 0; // exclusive
    char status = '?';
    bool operator==(const ddrescue_block&) const = default;
};

// Where a rescue stands: the position it reads at, its phase as ddrescue
// names it ('?' copying, '*' trimming, '/' scraping, '-' retrying, '+'
// finished) and its pass.
struct ddrescue_position {
    uint64_t pos = 0;
    char status = '?';
    unsigned pass = 1;
};

// A map, or why the text is not one ("line 5: size is not a number").
struct ddrescue_map_reading {
    ddrescue_map map;
    std::vector<ddrescue_block> blocks; // every block line, in order
    ddrescue_position position;         // the current-position line (pass 1 where it names none)
    std::string error;                  // empty when read
};

ddrescue_map_reading parse_ddrescue_map(std::string_view text);
// The mapfile at `path`; errors name it ("disk.map line 5: ...").
ddrescue_map_reading read_ddrescue_map(const std::string& path);

} // namespace platform
