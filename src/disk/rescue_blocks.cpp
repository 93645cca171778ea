/*
 * Keeps the rescue map as a vector of blocks sorted by offset. Every change goes through append,
 * which drops empty blocks and merges a block into the one before it when both have the same
 * status and meet. This keeps the blocks gapless and joined. mark rebuilds the whole vector around
 * the new stretch, and next finds a block by binary search on the block ends.
 */
#include "disk/rescue_blocks.h"

#include <algorithm>

using platform::ddrescue_block;

rescue_blocks::rescue_blocks(uint64_t size)
{
    append({0, size, '?'});
}

std::optional<rescue_blocks> rescue_blocks::of_map(const std::vector<ddrescue_block>& blocks, uint64_t size)
{
    rescue_blocks out;
    for (const ddrescue_block& b : blocks) {
        // Each block must start where the last one ended, so the first must start at 0; a block of
        // zero length passes and is dropped by append.
        if (b.start != out.size())
            return std::nullopt;
        out.append(b);
    }
    if (out.size() != size)
        return std::nullopt;
    return out;
}

void rescue_blocks::append(const ddrescue_block& block)
{
    // Empty or reversed blocks are dropped, which is what lets mark cut pieces freely.
    if (block.start >= block.end)
        return;
    if (!blocks_.empty() && blocks_.back().status == block.status && blocks_.back().end == block.start)
        blocks_.back().end = block.end;
    else
        blocks_.push_back(block);
}

void rescue_blocks::mark(uint64_t start, uint64_t end, char status)
{
    // Each old block is split into the part before start and the part after end, and the new
    // stretch is put in once, at the first block reaching past start. [0,100)'?' marked 40..60 '+'
    // gives [0,40)'?', [40,60)'+', [60,100)'?'. Blocks wholly inside the stretch leave only empty
    // pieces.
    std::vector<ddrescue_block> before;
    before.swap(blocks_);
    bool placed = false;
    for (const ddrescue_block& b : before) {
        append({b.start, std::min(b.end, start), b.status});
        if (!placed && b.end > start) {
            append({start, end, status});
            placed = true;
        }
        append({std::max(b.start, end), b.end, b.status});
    }
}

std::optional<ddrescue_block> rescue_blocks::next(char status, uint64_t from) const
{
    // The ends rise with the blocks, so upper_bound finds the first block ending past from.
    const auto past = std::upper_bound(blocks_.begin(), blocks_.end(), from,
                                       [](uint64_t at, const ddrescue_block& b) { return at < b.end; });
    const auto found = std::find_if(past, blocks_.end(), [&](const ddrescue_block& b) { return b.status == status; });
    if (found == blocks_.end())
        return std::nullopt;
    // The block is cut to begin at from: [0,100) with from 40 gives [40,100).
    return ddrescue_block{std::max(found->start, from), found->end, status};
}

uint64_t rescue_blocks::bytes_with(std::string_view statuses) const
{
    uint64_t bytes = 0;
    for (const ddrescue_block& b : blocks_)
        if (statuses.find(b.status) != std::string_view::npos)
            bytes += b.end - b.start;
    return bytes;
}

size_t rescue_blocks::areas_with(std::string_view statuses) const
{
    // Neighbouring blocks of two failed statuses are one area.
    size_t areas = 0;
    bool in_area = false;
    for (const ddrescue_block& b : blocks_) {
        const bool failed = statuses.find(b.status) != std::string_view::npos;
        // Only the first block of each run of matching blocks adds an area.
        areas += failed && !in_area;
        in_area = failed;
    }
    return areas;
}
