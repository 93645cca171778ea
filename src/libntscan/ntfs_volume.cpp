/*
 * Mounts an NTFS volume that a byte_source holds and reads its file records. boot_sectors finds
 * the primary and backup boot sectors, and mount tries each geometry against the MFT and then its
 * mirror. map_mft turns the MFT's own record 0 into the run layout and record count that every
 * later record read relies on, so read_records and read_record only work after mount returns 0.
 * load_extensions and add_extensions gather a file's extension records into a loaded_file, whose
 * buffers own the bytes each opened record's span points into; load_file resets the file and
 * starts it from its base record.
 */
#include "ntfs_volume.h"

#include "ntscan.h"
#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_data.h"

#include <algorithm>
#include <set>

namespace ntscan {

namespace {

// Record number of the MFT's own record, which is always the first record of the MFT's
// loaded_file.
constexpr uint64_t mft_record = 0;
// Bounds what a crafted attribute list can make us read.
constexpr size_t largest_attribute_list = 256u << 10;
// Caps the extension records gathered for one file, counted through the seen set in
// load_extensions and through records in add_extensions.
constexpr size_t most_extensions = 1024;

// Dividing the volume bytes avoids multiplying total_sectors by the sector size. For example, a
// 1,000,000-byte volume with 512-byte sectors holds 1953 whole sectors, so a boot sector claiming
// 2000 sectors does not fit. An unknown size fits any geometry.
bool fits(const platform::ntfs_boot_sector& g, uint64_t volume_bytes)
{
    return volume_bytes == platform::byte_source::unknown_size || g.total_sectors <= volume_bytes / g.bytes_per_sector;
}

// Whole records in `clusters`; both sizes are powers of two, and clusters
// times bytes could overflow.
uint64_t records_in(uint64_t clusters, const platform::ntfs_boot_sector& g)
{
    const uint64_t cs = g.cluster_bytes, rs = g.record_bytes;
    // With 4096-byte clusters and 1024-byte records, 10 clusters give 40 records. With 512-byte
    // clusters and 1024-byte records, 5 clusters give 2, because only whole records count.
    return cs >= rs ? clusters * (cs / rs) : clusters / (rs / cs);
}

} // namespace

std::vector<platform::ntfs_boot_sector> ntfs_volume::boot_sectors() const
{
    // The backup boot sector is the last sector of the volume.
    std::vector<uint64_t> places{0};
    // With an unknown size only offset 0 is tried, since no backup offset can be worked out.
    uint64_t size = source_->size();
    // The backup offset is tried for the source's own sector size, 512 and 4096, with duplicate
    // offsets skipped. For example, a 1 MiB volume with 512-byte sectors adds 1048064. A volume
    // smaller than two sectors gets no backup offset.
    for (uint64_t sector : {uint64_t(source_->sector_size()), uint64_t(512), uint64_t(4096)})
        if (size != platform::byte_source::unknown_size && size >= 2 * sector && std::find(places.begin(), places.end(), size - sector) == places.end())
            places.push_back(size - sector);
    std::vector<platform::ntfs_boot_sector> found;
    // 512 bytes are read at every offset whatever the sector size. An offset whose read fails or
    // whose bytes do not parse adds nothing.
    std::vector<uint8_t> sector(512);
    for (uint64_t place : places) {
        if (!source_->read(place, sector.data(), sector.size())) continue;
        if (auto g = parse_boot_sector(sector)) found.push_back(*g);
    }
    // A volume cut short (an image of part of a disk) still has its MFT
    // near the start; it comes last, after any boot sector that fits.
    std::stable_partition(found.begin(), found.end(),
                          [&](const platform::ntfs_boot_sector& g) { return fits(g, size); });
    // The partition is stable, so within each group the primary boot sector stays ahead of the
    // backup.
    return found;
}

int ntfs_volume::mount(platform::byte_source& source)
{
    // This is set before boot_sectors, which reads through it. The source must outlive the volume,
    // because every later read goes through this pointer.
    source_ = &source;
    const std::vector<platform::ntfs_boot_sector> candidates = boot_sectors();
    for (const platform::ntfs_boot_sector& g : candidates) {
        // geometry_ is set before map_mft, which takes record_bytes, cluster_bytes and
        // total_clusters from it. After a failed mount it holds the last candidate.
        geometry_ = g;
        if (map_mft(geometry_.mft_cluster) || map_mft(geometry_.mft_mirror_cluster)) return 0;
    }
    // error_not_ntfs means no boot sector parsed; otherwise a geometry was found but no copy of
    // the MFT record could be mapped.
    return candidates.empty() ? error_not_ntfs : error_bad_mft;
}

// Maps the MFT from the copy of its own record 0 at `cluster`: first from
// the record alone, then with the extension records that mapping reaches.
bool ntfs_volume::map_mft(uint64_t cluster)
{
    const uint32_t rs = geometry_.record_bytes;
    loaded_file mft;
    mft.buffers.emplace_back(rs);
    if (!source_->read(cluster * geometry_.cluster_bytes, mft.buffers[0].data(), rs))
        return false;
    auto header = platform::open_ntfs_record(mft.buffers[0]);
    // A copy that is not in use, or that is itself an extension record, is rejected so that the
    // mirror or the next geometry is tried.
    if (!header || !(header->flags & platform::ntfs_record_in_use) || header->base_record != 0)
        return false;
    mft.records.push_back({mft_record, mft.buffers[0], *header});

    // Pass 0 maps the MFT from record 0 alone, which is what lets read_record reach the extension
    // records. Pass 1 then finds $DATA again over all records, so runs held in extension records
    // are mapped too.
    for (int pass = 0; pass < 2; ++pass) {
        auto data = platform::find_ntfs_data(mft.records, geometry_.total_clusters);
        // The MFT's data must be non-resident, must have runs, and must have unit_clusters equal
        // to 0.
        if (!data || data->resident || data->layout.runs.empty() || data->layout.unit_clusters != 0) return false;
        mft_ = data->layout;
        // Overlapping runs can make a crafted MFT many times larger than the
        // volume that holds it.
        record_count_ = std::min({mft_.data_size / rs, records_in(mft_.mapped_clusters(), geometry_),
                                  records_in(geometry_.total_clusters, geometry_)});
        // A layout giving zero records fails this copy.
        if (record_count_ == 0) return false;
        if (pass == 0) load_extensions(mft);
    }
    return true;
}

bool ntfs_volume::read_records(uint64_t first, size_t count, uint8_t* buffer) const
{
    // The check is written so first + count never overflows. With 100 records, first 98 and count
    // 2 pass, while count 3 fails.
    if (first > record_count_ || count > record_count_ - first) return false;
    const uint64_t rs = geometry_.record_bytes;
    return read_stream(mft_, first * rs, buffer, count * rs);
}

std::optional<platform::ntfs_opened_record> ntfs_volume::read_record(uint64_t number,
                                                                     std::vector<uint8_t>& buffer) const
{
    // The caller's buffer owns the bytes, and the returned record's span refers to it, so the
    // buffer must outlive the record.
    buffer.resize(geometry_.record_bytes);
    if (!read_records(number, 1, buffer.data())) return std::nullopt;
    auto header = platform::open_ntfs_record(buffer);
    if (!header) return std::nullopt;
    return platform::ntfs_opened_record{number, buffer, *header};
}

void ntfs_volume::load_extensions(loaded_file& file) const
{
    // The base record is copied rather than referenced, because push_back on file.records below
    // may reallocate.
    const platform::ntfs_opened_record base = file.records.front();
    auto list_attribute =
        platform::find_ntfs_attribute(base.bytes, base.header, platform::ntfs_attr_attribute_list);
    // Without an attribute list, the file is its base record alone.
    if (!list_attribute) return;

    std::vector<uint8_t> list_bytes;
    std::span<const uint8_t> list = list_attribute->value;
    if (list_attribute->non_resident) {
        platform::ntfs_data_layout layout;
        platform::decode_ntfs_runs(list_attribute->run_list, 0, geometry_.total_clusters, layout.runs);
        // The size is clamped three times: to largest_attribute_list, then the initialized size to
        // that, then to the bytes the runs map. For example, a list claiming 1 MiB with two
        // 4096-byte clusters mapped reads 8192 bytes.
        layout.data_size = std::min<uint64_t>(list_attribute->data_size, largest_attribute_list);
        layout.initialized_size = std::min(layout.data_size, list_attribute->initialized_size);
        layout.data_size = std::min(layout.data_size, layout.mapped_clusters() * geometry_.cluster_bytes);
        list_bytes.resize(layout.data_size);
        // If the list cannot be read, no extension record is added.
        if (!read_stream(layout, 0, list_bytes.data(), list_bytes.size())) return;
        list = list_bytes;
    }

    // Seeding the set with the base number skips list entries that name the base record, and the
    // set drops repeated entries.
    std::set<uint64_t> seen{base.number};
    for (uint64_t segment : platform::parse_ntfs_attribute_list(list)) {
        uint64_t number = platform::ntfs_reference_record(segment);
        // Past the cap, the remaining entries are skipped rather than the loop ending.
        if (seen.size() > most_extensions || !seen.insert(number).second) continue;
        std::vector<uint8_t> buffer;
        auto record = read_record(number, buffer);
        if (!record || !extension_belongs(base, segment, *record)) continue;
        // Moving an inner vector keeps its heap block, and the outer vector moves its elements
        // when it grows, so spans into earlier buffers stay valid.
        file.buffers.push_back(std::move(buffer));
        // The record's span is pointed at the copy file.buffers holds, which lives as long as the
        // file.
        record->bytes = file.buffers.back();
        file.records.push_back(*record);
    }
}

void ntfs_volume::add_extensions(loaded_file& file, std::span<const uint64_t> candidates) const
{
    // The base is copied for the same reason as in load_extensions: records grows below.
    const platform::ntfs_opened_record base = file.records.front();
    for (uint64_t number : candidates) {
        if (file.records.size() > most_extensions) return;
        // The check covers the base record as well, so a candidate equal to the base number is
        // skipped.
        bool loaded = std::any_of(file.records.begin(), file.records.end(),
                                  [&](const platform::ntfs_opened_record& r) { return r.number == number; });
        if (loaded) continue;
        std::vector<uint8_t> buffer;
        auto record = read_record(number, buffer);
        // Unlike load_extensions there is no list reference to check against, so ownership rests
        // on the record and the base alone.
        if (!record || !extension_owned_by(base, *record)) continue;
        file.buffers.push_back(std::move(buffer));
        record->bytes = file.buffers.back();
        file.records.push_back(*record);
    }
}

bool ntfs_volume::load_file(uint64_t number, loaded_file& file) const
{
    // The file is reset so that buffers[0] and records[0] hold the base record.
    file = {};
    file.buffers.emplace_back();
    auto base = read_record(number, file.buffers[0]);
    // An extension record, whose base_record is nonzero, cannot start a file.
    if (!base || base->header.base_record != 0) return false;
    file.records.push_back(*base);
    load_extensions(file);
    return true;
}

} // namespace ntscan
