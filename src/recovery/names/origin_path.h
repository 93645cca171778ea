// Paths of carved files' origins, made of names read from damaged volumes.
#pragma once

#include <string>
#include <string_view>

namespace names {

// Appends "/" and `name` to `path`; a name a path could not hold as one
// part (empty, "." or "..", a slash or a control character in it) has those
// characters as "_".
void append_name(std::u16string& path, std::u16string_view name);

} // namespace names
