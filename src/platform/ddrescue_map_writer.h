// Writes a mapfile GNU ddrescue and ddrescuelog read back: the current
// position line, then every block, numbers in hex as ddrescue writes them.
#pragma once

#include "platform/ddrescue_map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

std::string ddrescue_map_text(const std::vector<ddrescue_block>& blocks, const ddrescue_position& current);

// Replaces the mapfile at `path` in one step: the text goes to a file beside
// it, reaches the medium, and is renamed over it, so that a crash leaves the
// old map or the new one, never a torn one. Empty, or why it failed.
std::string save_ddrescue_map(const std::string& path, const std::vector<ddrescue_block>& blocks,
                              const ddrescue_position& current);

} // namespace platform
