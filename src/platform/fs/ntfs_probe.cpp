#include "platform/fs/ntfs_boot_sector.h"
#include "platform/fs/ntfs_record.h"
#include "platform/fs/probe_reading.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace platform::detail {

namespace {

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
    if (!b || b->total_sectors > UINT64_MAX / b->bytes_per_sector ||
        b->mft_cluster > UINT64_MAX / b->cluster_bytes)
        return false;
    n.cluster_bytes = b->cluster_bytes;
    n.cluster_count = b->total_clusters;
    n.mft_offset = b->mft_cluster * b->cluster_bytes;
    n.record_bytes = b->record_bytes;
    return true;
}

// Reads an MFT record and undoes its update-sequence fixups; a torn record
// fails. The strides follow from the array's length, 256 bytes at least.
bool read_mft_record(const volume_reader& vol, const ntfs_layout& n, uint32_t number,
                     std::vector<uint8_t>& rec)
{
    rec.assign(n.record_bytes, 0);
    if (!vol.read(n.mft_offset + uint64_t(number) * n.record_bytes, rec))
        return false;
    const uint32_t usa_count = le16(&rec[6]);
    if (usa_count < 2 || n.record_bytes % (usa_count - 1) != 0)
        return false;
    const uint32_t stride = n.record_bytes / (usa_count - 1);
    return stride >= 256 && undo_ntfs_fixups(rec, stride);
}

// The first unnamed attribute of `type` in a fixed-up record.
std::optional<std::span<const uint8_t>> find_attribute(const std::vector<uint8_t>& rec, uint32_t type)
{
    const std::span<const uint8_t> used(rec.data(), std::min<size_t>(le32(&rec[0x18]), rec.size()));
    size_t pos = le16(&rec[0x14]);
    while (const std::optional<std::span<const uint8_t>> a = ntfs_attribute_at(used, pos)) {
        if (le32(a->data()) == type && (*a)[9] == 0)
            return a;
        pos += a->size();
    }
    return std::nullopt;
}

struct data_run {
    uint64_t offset = 0; // bytes on the volume; unused for sparse runs
    uint64_t length = 0; // bytes
    bool sparse = false;
};

// Decodes a non-resident attribute's run list, up to its end marker or the
// attribute's end; false on a malformed list or a run that leaves the volume.
bool decode_runs(std::span<const uint8_t> attribute, const ntfs_layout& n, uint64_t volume_bytes,
                 std::vector<data_run>& runs)
{
    const std::optional<std::span<const uint8_t>> list = ntfs_run_list(attribute);
    if (!list)
        return false;
    const uint64_t volume_clusters = volume_bytes / n.cluster_bytes;
    int64_t lcn = 0;
    for (size_t pos = 0; pos < list->size() && (*list)[pos] != 0;) {
        const std::optional<ntfs_run> entry = read_ntfs_run(list->subspan(pos));
        if (!entry || entry->clusters > volume_clusters)
            return false;
        data_run run;
        run.length = entry->clusters * n.cluster_bytes;
        run.sparse = entry->sparse;
        if (!run.sparse) {
            lcn = int64_t(uint64_t(lcn) + uint64_t(entry->delta)); // wraps instead of overflowing
            if (lcn < 0 || uint64_t(lcn) > volume_clusters)
                return false;
            run.offset = uint64_t(lcn) * n.cluster_bytes;
            if (run.length > volume_bytes - run.offset)
                return false;
        }
        runs.push_back(run);
        pos += entry->size;
    }
    return true;
}

// $Bitmap (record 6), where every clear bit is a free cluster, read in
// chunks: `visit(first, bytes, bits)` for the bits of clusters `first` on,
// `bytes` null for a stretch of the bitmap that is a hole (all clear).
template <class Visit>
bool for_each_bitmap_chunk(const volume_reader& vol, const ntfs_layout& n, Visit visit)
{
    std::vector<uint8_t> rec;
    if (!read_mft_record(vol, n, 6, rec))
        return false;
    const std::optional<std::span<const uint8_t>> data = find_attribute(rec, 0x80);
    if (!data)
        return false;
    uint64_t bits_left = n.cluster_count;
    if (const auto value = ntfs_resident_value(*data)) {
        if (uint64_t(value->size()) * 8 < bits_left)
            return false;
        visit(uint64_t(0), value->data(), bits_left);
        return true;
    }
    std::vector<data_run> runs;
    if (!decode_runs(*data, n, vol.volume_bytes(), runs))
        return false;
    std::vector<uint8_t> buf;
    for (const data_run& run : runs) {
        for (uint64_t done = 0; done < run.length && bits_left > 0;) {
            const uint64_t bytes = std::min<uint64_t>({run.length - done, chunk_bytes,
                                                       (bits_left + 7) / 8});
            const uint64_t bits = std::min(bits_left, bytes * 8);
            const uint64_t first = n.cluster_count - bits_left;
            if (run.sparse) {
                visit(first, static_cast<const uint8_t*>(nullptr), bits);
            } else {
                buf.resize(size_t(bytes));
                if (!vol.read(run.offset + done, buf))
                    return false;
                visit(first, static_cast<const uint8_t*>(buf.data()), bits);
            }
            bits_left -= bits;
            done += bytes;
        }
    }
    return bits_left == 0;
}

bool ntfs_free_clusters(const volume_reader& vol, const ntfs_layout& n, uint64_t& free)
{
    free = 0;
    return for_each_bitmap_chunk(vol, n, [&](uint64_t, const uint8_t* bytes, uint64_t bits) {
        free += bytes ? clear_bits(bytes, bits) : bits;
    });
}

// $VOLUME_NAME of $Volume (record 3).
std::string ntfs_label(const volume_reader& vol, const ntfs_layout& n)
{
    std::vector<uint8_t> rec;
    if (!read_mft_record(vol, n, 3, rec))
        return {};
    const std::optional<std::span<const uint8_t>> name = find_attribute(rec, 0x60);
    const std::optional<std::span<const uint8_t>> value = name ? ntfs_resident_value(*name) : std::nullopt;
    return value ? utf16le_to_utf8(value->data(), value->size() / 2) : std::string();
}

} // namespace

bool probe_ntfs(const volume_reader& vol, const uint8_t* bs, fs_info& info)
{
    ntfs_layout n;
    if (!read_ntfs_layout(bs, n))
        return false;
    info.total_bytes = n.cluster_count * n.cluster_bytes;
    info.serial = serial_text(bs + 0x48, 8);
    info.label = ntfs_label(vol, n);
    uint64_t free = 0;
    info.free_bytes = ntfs_free_clusters(vol, n, free) ? free * n.cluster_bytes : 0;
    return true;
}

bool ntfs_free_runs(const volume_reader& vol, const uint8_t* bs, std::vector<byte_run>& runs)
{
    ntfs_layout n;
    return read_ntfs_layout(bs, n) &&
           for_each_bitmap_chunk(vol, n, [&](uint64_t first, const uint8_t* bytes, uint64_t bits) {
               if (bytes)
                   append_clear_bit_runs(runs, bytes, bits, first, n.cluster_bytes);
               else
                   append_run(runs, first * n.cluster_bytes, bits * n.cluster_bytes);
           });
}

} // namespace platform::detail
