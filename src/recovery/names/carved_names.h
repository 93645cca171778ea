// Names the files a deep scan carved from what it found left of the
// volume's file systems on its way.
#pragma once

#include "platform/bytes/byte_source.h"
#include "recovery/names/file_origin.h"
#include "recovery/names/remnant_index.h"

#include <optional>
#include <vector>

namespace names {

// One origin, or none, for each of `carved` in its order. `volume` is read
// only for its boot records.
std::vector<std::optional<file_origin>> name_carved_files(const remnant_index& found, platform::byte_source& volume,
                                                          const std::vector<carved_extent>& carved);

} // namespace names
