// Whether bytes found on a volume are a directory's: its entries follow
// rules that file content almost never meets by chance.
#pragma once

#include <cstddef>
#include <cstdint>

// The "." and ".." entries a directory begins with.
bool is_dot(const uint8_t* entry);
bool is_dotdot(const uint8_t* entry);

// Whether the `length` bytes of a sector hold directory entries: the first
// slot is not the end mark, and every slot before the end mark is a short
// entry (name bytes a FAT writes, spaces only at the end, case bits only,
// valid dates, a directory of size 0), a long-name slot (live or deleted)
// or a dot entry as directories write them.
bool holds_directory_entries(const uint8_t* sector, size_t length);
