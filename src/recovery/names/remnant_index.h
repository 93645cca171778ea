// What a deep scan finds left of file systems on a volume: directory
// entries and file records, wherever they lie. Only what names a carved
// file is kept, so the index grows with the entries found, not the volume.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

namespace names {

// What names a carved file: the entries of a file system, or its own metadata.
enum class remnant_source : uint8_t { fat = 1, exfat = 2, ntfs = 3, metadata = 4 };

enum remnant_flag : uint8_t {
    remnant_directory = 0x01,
    remnant_deleted = 0x02,
    remnant_dot = 0x04,    // a FAT directory's "." entry: `first` is its own cluster
    remnant_dotdot = 0x08, // its ".." entry: `first` is its parent's (0: the root)
    remnant_contiguous = 0x10, // exFAT: its clusters are one run from `first`, outside the FAT
    remnant_leading = 0x20,    // exFAT: a set at a sector's start that no set ends right before,
                               // as one opening a directory's cluster is
    remnant_root = 0x40,       // exFAT: the root directory's bitmap entry; it names nothing
    remnant_listed = 0x80,     // NTFS: an entry of a folder's index: it names a record, not its data
};

struct remnant {
    uint64_t position = 0; // byte offset on the volume of its entry or record
    uint64_t first = 0;    // first cluster of its data; 0 where it has none
    uint64_t size = 0;
    uint64_t record = 0;   // NTFS: its own record number
    uint64_t parent = 0;   // NTFS: its parent directory's record number
    int64_t modified = 0;  // seconds since 1970-01-01 UTC; 0 where unknown
    int64_t created = 0;
    int64_t accessed = 0;
    uint32_t name_at = 0;  // into the index's names
    uint16_t name_length = 0;
    remnant_source source = remnant_source::fat;
    uint8_t flags = 0;

    bool is(remnant_flag flag) const { return (flags & flag) != 0; }
};

// Grows in pieces, never copying what it holds: a million entries take
// what they need, about 100 MB, not twice that while a vector doubles.
class remnant_index {
public:
    // Kept in the order added, which is the volume's order; the entries stay
    // where they are as more are added.
    void add(remnant entry, std::u16string_view name);
    const std::deque<remnant>& entries() const { return entries_; }
    std::u16string_view name(const remnant& entry) const
    {
        return std::u16string_view(names_[entry.name_at / piece_units]).substr(entry.name_at % piece_units,
                                                                              entry.name_length);
    }
    void clear();

private:
    // Names are kept in pieces of this many units; none spans two.
    static constexpr uint32_t piece_units = 1 << 20;

    std::deque<remnant> entries_;
    std::vector<std::u16string> names_;
};

} // namespace names
