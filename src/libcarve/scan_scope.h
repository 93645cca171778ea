// Beyond the six operations: one scan narrowed to some types, or to some
// stretches of the device, and shown the sectors it reads.
#pragma once

#include "libcarve/libcarve.h"
#include "platform/bytes/byte_source.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace libcarve {

using sector_visitor = std::function<void(uint64_t offset, const uint8_t* data, size_t length)>;

struct scan_scope {
    // Only these types, by extension (as the configuration names them);
    // empty: those the configuration turns on. Size limits stay configured.
    std::vector<std::string> types;
    // Only files that begin in these stretches, in order; none: anywhere.
    std::optional<std::vector<platform::byte_run>> runs;
    // Shown, on the scan's thread, each stretch of whole sectors it tests
    // for files, in the device's order: what else is to be found there is
    // collected in the same pass. Stretches a found file covers are not shown.
    sector_visitor visit;
};

// Every type a scan can report, by extension, in the order carvers try them.
std::vector<std::string> known_types();

// scan() narrowed by `scope`; its type names must be known ones.
int64_t scan(carve_control_s* control, const char* device_path, const scan_scope& scope);

} // namespace libcarve
