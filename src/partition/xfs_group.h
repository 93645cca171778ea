// Where an XFS superblock found by the search lies in its volume. Every
// allocation group begins with a copy of the superblock, and the group's AGF
// in the sector after it names the group, so a copy found with its primary
// lost still tells where the volume starts.
#pragma once

#include "platform/bytes/byte_source.h"

#include <cstdint>
#include <optional>

// The byte offset from its volume's start of the allocation group whose
// superblock begins `group`: 0 for the primary. None when the AGF after it
// does not agree with the superblock: its group number out of range, or a
// length other than the superblock's group size (the last group's: what is
// left of the volume).
std::optional<uint64_t> xfs_group_offset(platform::byte_source& group);
