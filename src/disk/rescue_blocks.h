// What a rescue knows of each stretch of a disk, as a ddrescue mapfile
// keeps it: blocks from 0 to the disk's end without gaps, each with its
// status ('?' not tried, '*' not trimmed, '/' not scraped, '-' bad sector,
// '+' finished), neighbours of one status joined.
#pragma once

#include "platform/ddrescue_map.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class rescue_blocks {
public:
    // A disk of `size` bytes, nothing of it tried.
    explicit rescue_blocks(uint64_t size);
    // The blocks of a mapfile, when they cover a disk of `size` bytes from
    // its start to its end without gaps; else nothing.
    static std::optional<rescue_blocks> of_map(const std::vector<platform::ddrescue_block>& blocks,
                                               uint64_t size);

    // [start, end) gets `status`.
    void mark(uint64_t start, uint64_t end, char status);
    // The first block of `status` that ends past `from`, cut to begin no
    // earlier than it.
    std::optional<platform::ddrescue_block> next(char status, uint64_t from) const;

    uint64_t bytes_with(std::string_view statuses) const;
    size_t areas_with(std::string_view statuses) const;
    uint64_t size() const { return blocks_.empty() ? 0 : blocks_.back().end; }
    const std::vector<platform::ddrescue_block>& blocks() const { return blocks_; }

private:
    rescue_blocks() = default;
    void append(const platform::ddrescue_block& block);

    std::vector<platform::ddrescue_block> blocks_;
};
