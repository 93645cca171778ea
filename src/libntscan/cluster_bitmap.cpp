/*
 * Works out how much of a file's clusters could still be recovered, using the volume's $Bitmap.
 * free_share walks the layout's real runs and counts clear bits for each through free_clusters.
 * The bitmap file is loaded by load the first time a real run needs it. Holes that stand for zeros
 * count as free, and clusters of the data that no run maps add only to the total. loaded_ is set
 * before the attempt, so a failed load is never retried and the bitmap stays empty for the
 * object's life.
 */
#include "cluster_bitmap.h"

#include "platform/fs/bitmap_bits.h"
#include "platform/fs/ntfs_bitmap.h"

#include <algorithm>

namespace ntscan {

namespace {

// MFT record 6 holds $Bitmap.
constexpr uint64_t bitmap_record = 6;

// Clusters of the holes that stand for zeros. In a compressed stream a hole
// in a unit that also holds clusters is only what compression saved.
uint64_t zero_clusters(const platform::ntfs_data_layout& layout)
{
    // Example with unit 16: a real run at VCN 0 of length 10 and a hole at VCN 10 of length 6 give
    // holes 6, real 10 and in_units_with_data 16, so 6 - (16 - 10) = 0. The hole was only
    // compression savings.
    const uint64_t unit = layout.unit_clusters;
    uint64_t holes = 0, real = 0, in_units_with_data = 0, counted_to = 0;
    for (const platform::ntfs_data_run& run : layout.runs) {
        if (run.lcn == platform::ntfs_sparse_run) {
            holes += run.length;
            continue;
        }
        // Without compression every hole is zeros, so real runs need no unit accounting.
        if (unit == 0) continue;
        real += run.length;
        // The start is rounded down to its unit, and counted_to keeps a unit shared by two runs
        // from being counted twice.
        const uint64_t first = std::max(run.vcn / unit * unit, counted_to);
        // The end is rounded up to a unit boundary but never past the mapped clusters.
        const uint64_t end = std::min((run.vcn + run.length + unit - 1) / unit * unit, layout.mapped_clusters());
        if (end > first) {
            in_units_with_data += end - first;
            counted_to = end;
        }
    }
    return unit == 0 ? holes : holes - (in_units_with_data - real);
}

} // namespace

bool cluster_bitmap::load()
{
    if (!loaded_) {
        loaded_ = true;
        if (volume_.load_file(bitmap_record, bitmap_file_))
            bitmap_ = platform::find_ntfs_data(bitmap_file_.records, volume_.geometry().total_clusters);
    }
    return bitmap_.has_value();
}

std::optional<uint64_t> cluster_bitmap::free_clusters(uint64_t lcn, uint64_t count)
{
    uint64_t free = 0;
    const auto count_free = [&](const platform::ntfs_bitmap_chunk& c) {
        free += platform::count_clear_bits(c.bytes, c.first_bit, c.bits);
    };
    if (!platform::for_each_ntfs_bitmap_chunk(volume_.source(), volume_.geometry().cluster_bytes, *bitmap_,
                                              lcn, count, count_free))
        return std::nullopt;
    return free;
}

int cluster_bitmap::free_share(const platform::ntfs_data_layout& layout)
{
    uint64_t real = 0, free = 0;
    bool readable = true;
    for (const platform::ntfs_data_run& run : layout.runs) {
        if (run.lcn == platform::ntfs_sparse_run)
            continue;
        real += run.length;
        // After the first failure, later runs still add to `real` but the bitmap is not queried
        // again.
        if (!readable || !load()) {
            readable = false;
            continue;
        }
        auto n = free_clusters(uint64_t(run.lcn), run.length);
        if (n) free += *n;
        else readable = false;
    }
    // Any run whose bits could not be counted makes the whole share 0.
    if (!readable) return 0;
    const uint64_t cs = volume_.geometry().cluster_bytes;
    // The data size is rounded up to whole clusters, so 5000 bytes with 4096-byte clusters needs
    // 2.
    const uint64_t needed = layout.data_size / cs + (layout.data_size % cs != 0);
    const uint64_t unmapped = needed > layout.mapped_clusters() ? needed - layout.mapped_clusters() : 0;
    const uint64_t zeros = zero_clusters(layout), total = real + zeros + unmapped;
    if (total == 0) return 100;
    // Integer division rounds down, so 99.9% reports 99.
    return int((free + zeros) * 100 / total);
}

} // namespace ntscan
