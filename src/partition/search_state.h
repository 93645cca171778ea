// Where the partition search stands between two chunks, kept in a state
// file so that a search stopped or cut off goes on from there on the same
// disk, finding what it would have found in one run.
#pragma once

#include "partition/partition_item.h"
#include "platform/job_checkpoint.h"

#include <QList>

#include <cstdint>
#include <optional>

struct search_state {
    // The disk it belongs to: its size in bytes and logical sector size.
    uint64_t disk_bytes = 0;
    uint32_t sector_size = 512;
    uint64_t next = 0;       // first 512-byte sector of the next chunk
    uint64_t counted_to = 0; // unreadable sectors below are counted in `unread`
    uint64_t unread = 0;
    uint64_t gpt_listed = 0; // partitions of the surviving GPT listed so far
    bool finished = false;   // the search reached the disk's end
    // Found without an end of its own, in 512-byte sectors: ends where the next begins.
    std::optional<partition_item_s> open_ended;
    QList<partition_item_s> found; // in the disk's logical sectors
};

inline constexpr const char* search_state_kind = "partitions";
inline constexpr uint32_t search_state_version = 1;

// The records of a state file.
std::string search_state_records(const search_state& state);
// The state those records hold; none when they are cut short or malformed.
std::optional<search_state> read_search_state(const platform::job_state& kept);
