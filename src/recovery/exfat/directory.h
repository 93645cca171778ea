// The entry sets of one exFAT directory, deleted ones included.
#pragma once

#include "recovery/exfat/entry_set.h"
#include "recovery/exfat/volume.h"

#include <cstdint>
#include <functional>

namespace exfat {

// A directory is at most 256 MiB long.
constexpr uint64_t directory_limit = uint64_t(256) << 20;

// Where a directory's bytes lie: its first cluster, its length (0 when its
// entry does not tell, as for the root) and how its clusters follow.
struct directory_place {
    uint32_t first_cluster = 0;
    uint64_t length = 0;
    run_kind kind = run_kind::chain;
};

// Called with each set and where its File entry lies (bytes from the volume's
// start); returning false ends the walk.
using set_visitor = std::function<bool(uint64_t position, const entry_set& set)>;

// Visits the directory's sets in order up to its end-of-directory entry;
// bytes that make no set are passed over an entry at a time. False when its
// clusters cannot all be read (the sets read before are visited).
bool read_directory(volume& vol, const directory_place& place, const set_visitor& visit);

} // namespace exfat
