/*
 * Gathers a file's unnamed $DATA from all its records: a resident value wins at once, otherwise
 * the non-resident extents are ordered by starting VCN and their run lists decoded in turn into
 * one layout, whose sizes and compression come from the extent at VCN 0.
 */
#include "platform/fs/ntfs_data.h"

#include "platform/fs/ntfs_attributes.h"

#include <algorithm>
#include <vector>

namespace platform {

std::optional<ntfs_data> find_ntfs_data(std::span<const ntfs_opened_record> records, uint64_t total_clusters)
{
    // Non-resident extents are collected across every record before any run list is decoded.
    std::vector<ntfs_attribute> extents;
    for (const ntfs_opened_record& r : records) {
        ntfs_attribute_cursor cursor(r.bytes, r.header);
        ntfs_attribute a;
        while (cursor.next(a)) {
            if (a.type != ntfs_attr_data || a.name_length != 0)
                continue;
            if (!a.non_resident)
                return ntfs_data{true, a.value, {}};
            extents.push_back(a);
        }
    }
    // A stable sort keeps record order among extents of equal VCN, so the first copy is decoded
    // and later ones are skipped below.
    std::stable_sort(extents.begin(), extents.end(), [](const ntfs_attribute& x, const ntfs_attribute& y) {
        return x.lowest_vcn < y.lowest_vcn;
    });
    // Sizes and compression come from the VCN-0 extent, so without one there is nothing to report.
    if (extents.empty() || extents.front().lowest_vcn != 0)
        return std::nullopt;

    ntfs_data d;
    const ntfs_attribute& first = extents.front();
    d.layout.data_size = first.data_size;
    d.layout.initialized_size = std::min(first.initialized_size, first.data_size);
    // Units of 1 to 8 map to 2 to 256 clusters, unit 4 giving 16; other values leave unit_clusters
    // 0, read as uncompressed.
    if ((first.flags & ntfs_attr_compressed) && first.compression_unit != 0 && first.compression_unit <= 8)
        d.layout.unit_clusters = 1u << first.compression_unit;
    for (const ntfs_attribute& e : extents) {
        // A mismatched extent is skipped rather than ending the loop, so a later extent can still
        // continue the mapping.
        if (e.lowest_vcn != d.layout.mapped_clusters())
            continue; // a stale copy of an extent
        // A bad run list ends decoding; the data is still returned with whatever runs the layout
        // then holds.
        if (!decode_ntfs_runs(e.run_list, e.lowest_vcn, total_clusters, d.layout.runs))
            break;
    }
    return d;
}

} // namespace platform
