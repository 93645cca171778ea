// Names a carved file from its own metadata when nothing of the file system
// names it: the moment a photo was taken and the camera, a song's artist
// and title, a document's title.
#pragma once

#include "platform/bytes/byte_source.h"
#include "recovery/names/file_origin.h"

#include <optional>
#include <string>
#include <string_view>

namespace names {

struct content_name {
    std::u16string name;  // with the file's extension: "2019-07-14 15.32.07 Canon EOS 80D.jpg"
    int64_t modified = 0; // what the metadata dates it, seconds since 1970; 0 where it does not
};

// Reads the file's first and last bytes only, as far as its type (its
// extension) keeps its metadata there; nothing for other types.
std::optional<content_name> name_from_content(platform::byte_source& volume, const carved_extent& file);

} // namespace names
