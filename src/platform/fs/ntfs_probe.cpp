/*
 * Fills fs_info for an NTFS volume and lists its free stretches. read_ntfs_layout turns the boot
 * sector into cluster size, cluster count, MFT offset and record size. The label comes from the
 * $VOLUME_NAME of MFT record 3. The free-byte count and the free runs both come from walking the
 * $Bitmap data of record 6 chunk by chunk. Once the layout reads, the probe reports NTFS even when
 * the label or bitmap can't be read, leaving an empty label or 0 free bytes.
 */
#include "platform/fs/bitmap_bits.h"
#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_bitmap.h"
#include "platform/fs/ntfs_boot_sector.h"
#include "platform/fs/ntfs_data.h"
#include "platform/fs/ntfs_record.h"
#include "platform/fs/probe_reading.h"

#include <optional>
#include <vector>

namespace platform::detail {

namespace {

constexpr uint64_t volume_record = 3;
constexpr uint64_t bitmap_record = 6;

struct ntfs_layout {
    uint64_t cluster_bytes = 0;
    uint64_t cluster_count = 0;
    uint64_t mft_offset = 0;
    uint32_t record_bytes = 0;
};

// The probe's byte counts of the volume and of the MFT's offset must not overflow.
bool read_ntfs_layout(const uint8_t* bs, ntfs_layout& n)
{
    const std::optional<ntfs_boot_sector> b = parse_ntfs_boot_sector(bs);
    // The divisions make sure total_sectors * bytes_per_sector and mft_cluster * cluster_bytes fit
    // in 64 bits before the MFT offset is multiplied out.
    if (!b || b->total_sectors > UINT64_MAX / b->bytes_per_sector ||
        b->mft_cluster > UINT64_MAX / b->cluster_bytes)
        return false;
    n.cluster_bytes = b->cluster_bytes;
    n.cluster_count = b->total_clusters;
    n.mft_offset = b->mft_cluster * b->cluster_bytes;
    n.record_bytes = b->record_bytes;
    return true;
}

// One of the first records of the MFT, which lie in its first run; a torn
// record fails.
std::optional<ntfs_opened_record> read_mft_record(const volume_reader& vol, const ntfs_layout& n,
                                                  uint64_t number, std::vector<uint8_t>& bytes)
{
    // Resized to one record and zeroed before each read; the returned record's bytes view this
    // vector, so the caller's vector must outlive the result and not be resized while it is used.
    bytes.assign(n.record_bytes, 0);
    // A record's offset is taken as mft_offset plus its number times the record size, which holds
    // only for records in the MFT's first run.
    if (!vol.read(n.mft_offset + number * n.record_bytes, bytes))
        return std::nullopt;
    const std::optional<ntfs_record_header> header = open_ntfs_record(bytes);
    if (!header)
        return std::nullopt;
    return ntfs_opened_record{number, bytes, *header};
}

// Every chunk of $Bitmap, from cluster 0 to the volume's last.
bool for_each_bitmap_chunk(const volume_reader& vol, const ntfs_layout& n,
                           const std::function<void(const ntfs_bitmap_chunk&)>& visit)
{
    std::vector<uint8_t> bytes;
    const std::optional<ntfs_opened_record> record = read_mft_record(vol, n, bitmap_record, bytes);
    const std::optional<ntfs_data> bitmap =
        record ? find_ntfs_data(std::span(&*record, 1), vol.volume_bytes() / n.cluster_bytes) : std::nullopt;
    return bitmap &&
           for_each_ntfs_bitmap_chunk(vol.source(), n.cluster_bytes, *bitmap, 0, n.cluster_count, visit);
}

bool ntfs_free_clusters(const volume_reader& vol, const ntfs_layout& n, uint64_t& free)
{
    free = 0;
    return for_each_bitmap_chunk(
        vol, n, [&](const ntfs_bitmap_chunk& c) { free += count_clear_bits(c.bytes, c.first_bit, c.bits); });
}

// $VOLUME_NAME of $Volume.
std::string ntfs_label(const volume_reader& vol, const ntfs_layout& n)
{
    std::vector<uint8_t> bytes;
    const std::optional<ntfs_opened_record> record = read_mft_record(vol, n, volume_record, bytes);
    const std::optional<ntfs_attribute> name =
        record ? find_ntfs_attribute(record->bytes, record->header, ntfs_attr_volume_name) : std::nullopt;
    // A non-resident name yields an empty label; the byte length halves to UTF-16 units, dropping
    // an odd trailing byte.
    return name && !name->non_resident ? utf16le_to_utf8(name->value.data(), name->value.size() / 2)
                                       : std::string();
}

} // namespace

bool probe_ntfs(const volume_reader& vol, const uint8_t* bs, fs_info& info)
{
    ntfs_layout n;
    if (!read_ntfs_layout(bs, n))
        return false;
    info.total_bytes = n.cluster_count * n.cluster_bytes;
    // The 8 bytes at 0x48 as hex, empty when all are zero.
    info.serial = serial_text(bs + 0x48, 8);
    info.label = ntfs_label(vol, n);
    uint64_t free = 0;
    // A failed bitmap walk reports 0 free bytes rather than failing the probe, discarding what
    // chunks visited before the failure had counted.
    info.free_bytes = ntfs_free_clusters(vol, n, free) ? free * n.cluster_bytes : 0;
    return true;
}

// The walk starts at cluster 0, so every chunk starts at a byte's first bit.
bool ntfs_free_runs(const volume_reader& vol, const uint8_t* bs, std::vector<byte_run>& runs)
{
    ntfs_layout n;
    return read_ntfs_layout(bs, n) && for_each_bitmap_chunk(vol, n, [&](const ntfs_bitmap_chunk& c) {
               // Each clear bit becomes cluster_bytes at its cluster's byte offset, joined to the
               // run before it when adjacent.
               append_clear_bit_runs(runs, c.bytes.data(), c.bits, c.first_cluster, n.cluster_bytes);
           });
}

} // namespace platform::detail
