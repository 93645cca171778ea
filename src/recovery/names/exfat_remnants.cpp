/*
 * Scans raw sectors for exFAT entry sets and root bitmap entries, adding each to the remnant
 * index. look tests every slot cheaply with opens_set or opens_root, and only candidates are
 * parsed, in take_set. A set whose secondary count runs past the end of a call is kept in
 * carried_. It is finished by the next call only if that call starts exactly where the carried
 * bytes end. set_end_ marks where the last set taken ended, so a set that follows straight on from
 * another is not flagged as leading.
 */
#include "recovery/names/exfat_remnants.h"

#include "recovery/exfat/entry_set.h"

#include <algorithm>

namespace names {

namespace {

constexpr size_t sector_bytes = 512;
// A File entry and at most 18 secondary entries.
constexpr size_t longest_set = 19;

// The cheap test of a slot, before a set is parsed: a File entry, live or
// deleted, followed by a Stream Extension entry deleted alike.
bool opens_set(const uint8_t* e)
{
    const uint8_t in_use = e[0] & exfat::type_in_use;
    // The type byte must be File once the in-use bit is forced on. The next entry must be a Stream
    // Extension with the same in-use state, so a live File before a deleted Stream is rejected,
    // and the reverse too.
    return uint8_t(e[0] | exfat::type_in_use) == exfat::type_file &&
           e[exfat::entry_bytes] == uint8_t((exfat::type_stream & ~exfat::type_in_use) | in_use);
}

// A File entry whose set runs past the `available` entries.
bool runs_past(const uint8_t* e, size_t available)
{
    // A set spans its secondary count e[1] plus the File entry: a count of 2 with only 2 slots
    // left gives 3 > 2, so the set runs past.
    return uint8_t(e[0] | exfat::type_in_use) == exfat::type_file && size_t(e[1]) + 1 > available;
}

bool zeros(const uint8_t* from, const uint8_t* to)
{
    return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

// The root directory's (last) allocation bitmap entry followed by its
// up-case table entry, their reserved bytes zero, as formatting writes them.
bool opens_root(const uint8_t* e)
{
    const uint8_t* upcase = e + exfat::entry_bytes;
    // The bitmap entry's e[1] may only be 0 or 1. The checked reserved bytes of both entries must
    // be zero.
    return e[0] == exfat::type_bitmap && e[1] <= 1 && zeros(e + 2, e + 20) && upcase[0] == exfat::type_upcase &&
           zeros(upcase + 1, upcase + 4) && zeros(upcase + 8, upcase + 20);
}

} // namespace

void exfat_remnants::look(uint64_t offset, const uint8_t* data, size_t length)
{
    // A trailing partial slot is ignored.
    const size_t slots = length / exfat::entry_bytes;
    // Any gap between calls, or a call that does not follow on, drops the carried set unparsed.
    if (!carried_.empty() && offset == carried_at_ + carried_.size())
        finish_carried(data, length);
    // Cleared whether used or not, so a carried set is tried at most once.
    carried_.clear();
    // Both tests read the entry after e, so the last slot is never tested here; carry_unfinished
    // keeps it when it opens a set that runs past.
    for (size_t i = 0; i + 1 < slots; ++i) {
        const uint8_t* e = data + i * exfat::entry_bytes;
        const uint64_t position = offset + i * exfat::entry_bytes;
        if (opens_set(e)) {
            // slots - i bounds how far the parser may read.
            take_set(position, e, slots - i);
        } else if (opens_root(e)) {
            remnant root;
            root.position = position;
            root.source = remnant_source::exfat;
            root.flags = remnant_root;
            index_.add(root, {});
        }
    }
    carry_unfinished(offset, data, slots);
}

void exfat_remnants::carry_unfinished(uint64_t offset, const uint8_t* data, size_t slots)
{
    // Only the last 19 slots can open a set that runs past the end. The earliest such entry is
    // kept, with every slot after it.
    for (size_t i = slots > longest_set ? slots - longest_set : 0; i < slots; ++i) {
        const uint8_t* e = data + i * exfat::entry_bytes;
        if (runs_past(e, slots - i)) {
            carried_.assign(e, data + slots * exfat::entry_bytes);
            carried_at_ = offset + i * exfat::entry_bytes;
            return;
        }
    }
}

void exfat_remnants::finish_carried(const uint8_t* data, size_t length)
{
    const size_t carried = carried_.size() / exfat::entry_bytes;
    // At most longest_set entries of the new data are appended, enough to finish any carried set.
    carried_.insert(carried_.end(), data, data + std::min(length, longest_set * exfat::entry_bytes));
    const size_t slots = carried_.size() / exfat::entry_bytes;
    for (size_t i = 0; i < carried; ++i) {
        const uint8_t* e = &carried_[i * exfat::entry_bytes];
        // Only carried sets that reach into the new data are parsed; sets wholly inside the last
        // call were taken there. i + 1 < slots lets opens_set read the following entry.
        if (runs_past(e, carried - i) && i + 1 < slots && opens_set(e))
            take_set(carried_at_ + i * exfat::entry_bytes, e, slots - i);
    }
}

void exfat_remnants::take_set(uint64_t position, const uint8_t* entries, size_t available)
{
    exfat::entry_set set;
    const size_t spans = exfat::parse_entry_set(entries, available, upcase_, set);
    // A return of zero leaves the slot untaken.
    if (spans == 0)
        return;
    remnant entry;
    entry.position = position;
    entry.first = set.first_cluster;
    entry.size = set.length;
    entry.modified = set.modified.seconds();
    entry.created = set.created.seconds();
    entry.accessed = set.accessed.seconds();
    entry.source = remnant_source::exfat;
    entry.flags = uint8_t(((set.attributes & exfat::attribute_directory) ? remnant_directory : 0) |
                          (set.deleted ? remnant_deleted : 0) | (set.no_fat_chain ? remnant_contiguous : 0) |
                          (position % sector_bytes == 0 && position != set_end_ ? remnant_leading : 0));
    index_.add(entry, set.name);
    // spans counts entries, so this is the byte just after the set.
    set_end_ = position + spans * exfat::entry_bytes;
}

} // namespace names
