/*
 * Scans volume sectors for NTFS file records ("FILE") and index blocks. It gathers each into
 * record_, even across two calls to look, then hands it to take_record. That turns records and
 * index entries into remnants in the shared remnant_index.
 */
#include "recovery/names/ntfs_remnants.h"

#include "platform/bytes/little_endian.h"
#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_file_facts.h"
#include "platform/fs/ntfs_index_block.h"
#include "platform/fs/ntfs_record.h"

#include <algorithm>
#include <cstring>

namespace names {

namespace {

constexpr size_t sector_bytes = 512;

// The size a file record or index block at `sector` claims: a power of two
// from 1 KiB to 4 KiB (records) or 64 KiB (blocks); 0 for any other sector.
size_t record_size(const uint8_t* sector)
{
    if (sector[0] == 'I')
        return platform::ntfs_index_block_size(sector);
    if (std::memcmp(sector, "FILE", 4) != 0)
        return 0;
    const uint32_t allocated = platform::le32(sector + 0x1C);
    // 0x400 passes; 1536 fails because 1536 & 1535 is 1024, not 0.
    return allocated >= 1024 && allocated <= 4096 && (allocated & (allocated - 1)) == 0 ? allocated : 0;
}

} // namespace

void ntfs_remnants::look(uint64_t offset, const uint8_t* data, size_t length)
{
    size_t at = 0;
    // The rest of a record the last stretch began, when this one follows on.
    if (!record_.empty()) {
        // A stretch that does not start where the begun record stops drops it and is scanned
        // afresh from its own start.
        if (offset != record_at_ + record_.size()) {
            record_.clear();
        } else {
            const size_t rest = std::min(record_size_ - record_.size(), length);
            record_.insert(record_.end(), data, data + rest);
            // Still short: the whole stretch went into the record, so nothing is left to scan.
            if (record_.size() < record_size_)
                return;
            take_record();
            // Scanning resumes at the sector after the record's end: a 4096-byte record begun with
            // 1024 bytes takes 3072 here and resumes at 3072.
            at = (rest + sector_bytes - 1) / sector_bytes * sector_bytes;
        }
    }
    for (; at + sector_bytes <= length; at += sector_bytes) {
        // Only sectors starting with 'F' or 'I' can begin a record or block; any other sector is
        // passed over without parsing.
        const size_t size = data[at] == 'F' || data[at] == 'I' ? record_size(data + at) : 0;
        if (size == 0)
            continue;
        record_size_ = size;
        record_at_ = offset + at;
        record_.assign(data + at, data + std::min(length, at + size));
        if (record_.size() < size)
            return; // the next stretch finishes it
        take_record();
        // Skips the rest of the record: a 1024-byte record at 0 leaves at 512 here, and the loop
        // then moves to 1024.
        at += size - sector_bytes;
    }
}

void ntfs_remnants::take_record()
{
    if (record_[0] == 'I')
        return take_index_block();
    const std::optional<platform::ntfs_record_header> header = platform::open_ntfs_record(record_);
    const std::optional<platform::ntfs_file_facts> facts =
        header ? platform::read_ntfs_file_facts(record_) : std::nullopt;
    record_.clear();
    // A record without its number or a name is dropped.
    if (!facts || !facts->number || !facts->name)
        return;
    remnant entry;
    entry.source = remnant_source::ntfs;
    entry.position = record_at_;
    entry.record = *facts->number;
    entry.parent = facts->name->parent;
    entry.modified = platform::ntfs_unix_seconds(facts->times.modified);
    entry.created = platform::ntfs_unix_seconds(facts->times.created);
    entry.accessed = platform::ntfs_unix_seconds(facts->times.accessed);
    entry.flags = uint8_t((facts->directory ? remnant_directory : 0) | (facts->in_use ? 0 : remnant_deleted));
    // Resident data, or none, leaves first at 0, so ntfs_names never places such a record by
    // cluster.
    if (facts->data && !facts->data->resident && facts->data->first_lcn > 0) {
        entry.first = uint64_t(facts->data->first_lcn);
        entry.size = facts->data->size;
    }
    index_.add(entry, facts->name->name);
}

void ntfs_remnants::take_index_block()
{
    const std::optional<std::vector<platform::ntfs_index_entry>> entries = platform::read_ntfs_index_block(record_);
    if (entries)
        for (const platform::ntfs_index_entry& e : *entries) {
            // A short name beside the long one names the same record again.
            if (e.name.space == platform::ntfs_names_dos)
                continue;
            remnant entry;
            entry.source = remnant_source::ntfs;
            // An entry's position is its block's plus its offset in it; index entries carry no
            // data cluster and are never marked deleted.
            entry.position = record_at_ + e.offset;
            entry.record = e.record;
            entry.parent = platform::ntfs_reference_record(e.name.parent);
            entry.modified = platform::ntfs_unix_seconds(e.name.times.modified);
            entry.created = platform::ntfs_unix_seconds(e.name.times.created);
            entry.accessed = platform::ntfs_unix_seconds(e.name.times.accessed);
            entry.flags = uint8_t(remnant_listed |
                                  ((e.name.flags & platform::ntfs_name_of_directory) ? remnant_directory : 0));
            index_.add(entry, platform::ntfs_name_units(e.name.name));
        }
    record_.clear();
}

} // namespace names
