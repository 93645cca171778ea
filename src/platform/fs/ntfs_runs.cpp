/*
 * Decodes NTFS run lists and reads streams through them. decode_ntfs_runs turns each packed entry
 * into a run of VCNs mapped to an absolute LCN or a hole, checking bounds as it goes.
 * for_each_ntfs_piece finds the runs under a cluster range and hands them out piece by piece.
 * read_ntfs_stream uses those pieces to copy bytes, zero-filling holes and bytes past the
 * initialized size.
 */
#include "platform/fs/ntfs_runs.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace platform {

namespace {

uint64_t load_unsigned(const uint8_t* p, size_t n)
{
    uint64_t v = 0;
    // Little-endian: the highest byte is shifted in first, so bytes 0x34 0x12 give 0x1234.
    for (size_t i = n; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

int64_t load_signed(const uint8_t* p, size_t n)
{
    uint64_t v = load_unsigned(p, n);
    // Sign-extends from the top byte's high bit, so a single byte 0xFF becomes -1; only nonzero
    // offset sizes reach here, so n is at least 1.
    if (n < 8 && (p[n - 1] & 0x80))
        v |= ~uint64_t(0) << (8 * n);
    return int64_t(v);
}

struct run_entry {
    size_t size = 0; // bytes of the entry
    uint64_t clusters = 0;
    bool sparse = false;
    int64_t delta = 0; // from the previous run's first cluster
};

// The entry at the start of `entries`, whose first byte is not the end
// marker; nothing when its field sizes are out of range or overrun `entries`.
std::optional<run_entry> read_entry(std::span<const uint8_t> entries)
{
    // The low nibble sizes the length field and the high nibble the offset field: a header of 0x21
    // means 1 length byte and 2 offset bytes, 4 bytes in all.
    const size_t length_size = entries[0] & 0x0F;
    const size_t offset_size = entries[0] >> 4;
    // The caller passes a nonempty subspan, so size() - 1 doesn't wrap.
    if (length_size == 0 || length_size > 8 || offset_size > 8 ||
        length_size + offset_size > entries.size() - 1)
        return std::nullopt;
    run_entry e;
    e.size = 1 + length_size + offset_size;
    e.clusters = load_unsigned(&entries[1], length_size);
    // An offset field of size 0 marks a hole, which has no clusters on disk and leaves the running
    // LCN where it was.
    e.sparse = offset_size == 0;
    if (!e.sparse)
        e.delta = load_signed(&entries[1 + length_size], offset_size);
    return e;
}

} // namespace

bool decode_ntfs_runs(std::span<const uint8_t> bytes, uint64_t first_vcn, uint64_t total_clusters,
                      std::vector<ntfs_data_run>& runs)
{
    uint64_t vcn = first_vcn;
    // Each delta counts from the previous real run's first cluster, so lcn accumulates across the
    // list.
    int64_t lcn = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == 0)
            return true;
        const std::optional<run_entry> entry = read_entry(bytes.subspan(i));
        if (!entry)
            return false;
        i += entry->size;
        const uint64_t length = entry->clusters;
        // Capping both the length and the running VCN at 2^48 keeps vcn + length from overflowing.
        if (length == 0 || length > ntfs_vcn_limit || vcn > ntfs_vcn_limit - length)
            return false;
        ntfs_data_run run{vcn, ntfs_sparse_run, length};
        if (!entry->sparse) {
            const int64_t delta = entry->delta;
            // Bounding the delta to plus or minus 2^48 keeps lcn += delta from overflowing int64.
            if (delta < -int64_t(ntfs_vcn_limit) || delta > int64_t(ntfs_vcn_limit))
                return false;
            lcn += delta;
            // The whole run must fit below total_clusters.
            if (lcn < 0 || uint64_t(lcn) > total_clusters || length > total_clusters - uint64_t(lcn))
                return false;
            run.lcn = lcn;
        }
        runs.push_back(run);
        vcn += length;
    }
    // The bytes ran out before a 0 end marker.
    return false;
}

bool for_each_ntfs_piece(const ntfs_data_layout& layout, uint64_t first, uint64_t count,
                         const std::function<bool(uint64_t vcn, int64_t lcn, uint64_t count)>& piece)
{
    if (count == 0)
        return true;
    if (first >= layout.mapped_clusters() || count > layout.mapped_clusters() - first)
        return false;
    // upper_bound finds the first run starting after `first`; stepping back gives the run holding
    // it. This relies on the runs being contiguous from VCN 0.
    auto run = std::upper_bound(layout.runs.begin(), layout.runs.end(), first,
                                [](uint64_t vcn, const ntfs_data_run& r) { return vcn < r.vcn; });
    --run;
    for (uint64_t vcn = first, end = first + count; vcn < end; ++run) {
        // Only the first piece can start inside its run; every later one has a skip of 0.
        const uint64_t skip = vcn - run->vcn;
        // For a run at VCN 10 of length 8, with first 12 and count 3, skip is 2, n = min(6, 3) =
        // 3, and lcn is the run's lcn + 2.
        const uint64_t n = std::min(run->length - skip, end - vcn);
        const int64_t lcn = run->lcn == ntfs_sparse_run ? ntfs_sparse_run : run->lcn + int64_t(skip);
        if (!piece(vcn, lcn, n))
            return false;
        vcn += n;
    }
    return true;
}

bool read_ntfs_stream(byte_source& source, uint64_t cluster_bytes, const ntfs_data_layout& layout,
                      uint64_t offset, uint8_t* buffer, size_t length)
{
    if (offset > layout.data_size || length > layout.data_size - offset)
        return false;
    if (length == 0)
        return true;
    const uint64_t cs = cluster_bytes;
    // Offset 5000 and length 4000 with 4096-byte clusters give first 1 and last 2, so two
    // clusters.
    const uint64_t first = offset / cs, last = (offset + length - 1) / cs, end = offset + length;
    return for_each_ntfs_piece(layout, first, last - first + 1, [&](uint64_t vcn, int64_t lcn, uint64_t n) {
        // Clipped to the bytes asked for: in the example above, from = max(5000, 4096) = 5000 and
        // to = min(9000, 12288) = 9000.
        const uint64_t from = std::max(offset, vcn * cs);
        const uint64_t to = std::min(end, (vcn + n) * cs);
        uint8_t* out = buffer + (from - offset);
        const uint64_t readable =
            lcn == ntfs_sparse_run ? 0 : std::clamp(layout.initialized_size, from, to) - from;
        // The disk offset is the piece's first cluster plus from's distance into the piece.
        if (readable != 0 && !source.read(uint64_t(lcn) * cs + (from - vcn * cs), out, readable))
            return false;
        std::memset(out + readable, 0, to - from - readable);
        return true;
    });
}

} // namespace platform
