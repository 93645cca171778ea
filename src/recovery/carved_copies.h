// Files a deep scan carved twice over: the same bytes found again (a photo
// kept in two folders, a backup of a document). Only the first is listed;
// it tells the others.
#pragma once

#include "platform/bytes/byte_source.h"
#include "recovery/raw_file.h"

#include <cstdint>
#include <vector>

// For each record, the index of the first record whose bytes it repeats, or
// -1. Only files of one type and size are read to compare, so a scan of
// files all different reads nothing; a file that cannot be read is nobody's
// copy.
std::vector<int64_t> find_copies(platform::byte_source& volume, const std::vector<raw_file_s>& records);
