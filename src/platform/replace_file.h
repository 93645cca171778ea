// Replaces a file in one step: the new bytes go to a file beside it, reach
// the medium, and are renamed over it, so that a crash leaves the old file
// or the new one, never a torn one.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `what` names the file in the message ("the mapfile"). Empty, or why it failed.
std::string replace_file(const std::string& path, std::string_view bytes, const std::string& what);

} // namespace platform
