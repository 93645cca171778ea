/*
 * Walks the MFT in record order and turns each named base record into an ntfs_entry_s. next reads
 * records in chunks of about 4 MiB through fill_chunk and opens each with open_in_chunk. It keeps
 * every record's parent_state in examined_, files each extension record under its base, and
 * describes each base record with describe_file, loading extensions first when the record has an
 * attribute list. check_parent then moves a name to the root when its directory record no longer
 * matches. Indexing examined_ by record number works because records are visited from 0 and
 * exactly one state is pushed for each.
 */
#include "mft_scan.h"

#include "platform/bytes/little_endian.h"
#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_file_summary.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ntscan {

namespace {

constexpr size_t chunk_bytes = 4u << 20;
// Record 5 is the NTFS root directory.
constexpr int64_t root = 5;

} // namespace

bool describe_file(std::span<const platform::ntfs_opened_record> records, ntfs_entry_s& entry,
                   uint64_t& parent_reference)
{
    const platform::ntfs_file_summary s = platform::summarize_ntfs_file(records);
    const platform::ntfs_times times = s.standard_times.value_or(platform::ntfs_times{});
    const platform::ntfs_record_header& h = records.front().header;
    const bool deleted = !(h.flags & platform::ntfs_record_in_use);
    const bool directory = h.flags & platform::ntfs_record_directory;
    const uint64_t number = records.front().number;
    // An unnamed record is kept only if it is a deleted file with a nonzero size.
    if (!s.name && (!deleted || directory || s.size == 0)) return false;

    entry.id = int64_t(number);
    // The size is clamped to the signed range of the entry.
    entry.size = int64_t(std::min<uint64_t>(s.size, INT64_MAX));
    entry.date2 = platform::ntfs_unix_seconds(times.created);
    entry.date1 = platform::ntfs_unix_seconds(times.modified);
    entry.accessed = platform::ntfs_unix_seconds(times.accessed);
    entry.flags = (directory ? entry_directory : entry_file) | (deleted ? uint32_t(entry_deleted) : 0u);
    if (!s.name) {
        parent_reference = root; // no sequence: nothing to check
        entry.parent = root;
        std::string name = "orphan-" + std::to_string(number);
        std::copy(name.begin(), name.end(), entry.name);
        entry.name[name.size()] = 0;
        return true;
    }
    parent_reference = s.name->parent;
    entry.parent = int64_t(platform::ntfs_reference_record(s.name->parent));
    // The name is stored as UTF-16LE bytes, so the code units are half the byte count, cut to
    // leave room for the terminator.
    size_t units = std::min<size_t>(s.name->name.size() / 2, std::size(entry.name) - 1);
    for (size_t i = 0; i < units; ++i)
        entry.name[i] = char16_t(platform::le16(&s.name->name[2 * i]));
    entry.name[units] = 0;
    return true;
}

parent_state parent_state_of(const std::optional<platform::ntfs_record_header>& header)
{
    // Extension records and records that did not open give usable = false, so check_parent leaves
    // such a parent alone.
    if (!header || header->base_record != 0) return {};
    return {header->sequence, true, (header->flags & platform::ntfs_record_in_use) != 0};
}

bool parent_matches(const parent_state& parent, uint16_t sequence)
{
    return parent.sequence == sequence || (!parent.in_use && parent.sequence == uint16_t(sequence + 1));
}

parent_state mft_scan::parent_of(uint64_t number)
{
    // Records already examined come from the cache, and later ones are read one at a time.
    if (number < examined_.size()) return examined_[number];
    std::vector<uint8_t> buffer;
    auto record = volume_.read_record(number, buffer);
    return parent_state_of(record ? std::optional(record->header) : std::nullopt);
}

std::span<const uint64_t> mft_scan::extensions_of(uint64_t base) const
{
    auto it = extensions_.find(base);
    return it == extensions_.end() ? std::span<const uint64_t>() : std::span<const uint64_t>(it->second);
}

void mft_scan::check_parent(uint64_t reference, ntfs_entry_s& entry)
{
    uint16_t sequence = platform::ntfs_reference_sequence(reference);
    if (entry.parent == entry.id || sequence == 0) return; // the root, or a name that keeps no sequence
    parent_state parent = parent_of(uint64_t(entry.parent));
    // Only an opened base record that fails the sequence match moves the entry; a parent that
    // cannot be read keeps it.
    if (parent.usable && !parent_matches(parent, sequence)) entry.parent = root;
}

bool mft_scan::fill_chunk()
{
    const uint64_t rs = volume_.geometry().record_bytes;
    chunk_first_ = next_;
    // Example: 1024-byte records give 4096 per chunk. At least one record is read even when a
    // record exceeds 4 MiB, and never past the record count.
    chunk_count_ = std::min<uint64_t>(std::max<uint64_t>(chunk_bytes / rs, 1), volume_.record_count() - next_);
    chunk_.resize(chunk_count_ * rs);
    // A chunk that cannot be read whole is read record by record, so one bad
    // spot costs only the records on it.
    chunk_failed_ = !volume_.read_records(chunk_first_, chunk_count_, chunk_.data());
    return chunk_count_ != 0;
}

std::optional<platform::ntfs_opened_record> mft_scan::open_in_chunk(uint64_t number)
{
    const uint64_t rs = volume_.geometry().record_bytes;
    std::span<uint8_t> bytes(chunk_.data() + (number - chunk_first_) * rs, rs);
    // After the chunk read fails, each record is reread alone and counted unreadable if that fails
    // too.
    if (chunk_failed_ && !volume_.read_records(number, 1, bytes.data())) {
        ++unreadable_;
        return std::nullopt;
    }
    auto header = platform::open_ntfs_record(bytes);
    if (!header) return std::nullopt;
    return platform::ntfs_opened_record{number, bytes, *header};
}

bool mft_scan::next(ntfs_entry_s& entry)
{
    while (next_ < volume_.record_count()) {
        if (next_ >= chunk_first_ + chunk_count_ && !fill_chunk()) return false;
        uint64_t number = next_++;
        auto record = open_in_chunk(number);
        // A state is pushed even for unusable records so examined_ stays indexed by record number.
        examined_.push_back(parent_state_of(record ? std::optional(record->header) : std::nullopt));
        if (!record) continue;
        if (record->header.base_record != 0) {
            // Extension records are only collected for later extraction and are never listed
            // themselves.
            extensions_[platform::ntfs_reference_record(record->header.base_record)].push_back(number);
            continue;
        }
        uint64_t parent_reference = 0;
        bool named;
        if (!platform::find_ntfs_attribute(record->bytes, record->header,
                                           platform::ntfs_attr_attribute_list)) {
            named = describe_file(std::span(&*record, 1), entry, parent_reference);
        } else {
            loaded_file file;
            file.records.push_back(*record);
            volume_.load_extensions(file);
            named = describe_file(file.records, entry, parent_reference);
        }
        if (!named) continue;
        check_parent(parent_reference, entry);
        return true;
    }
    return false;
}

} // namespace ntscan
