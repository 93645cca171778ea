/*
 * Copies a file's unnamed $DATA to a data_sink. extract_file loads the base record with its
 * extensions through load_data and writes a resident value directly. Otherwise it hands the layout
 * to copy_compressed when unit_clusters is set, or to copy_plain when it is not. Both copies share
 * one read_damage tally: a read failure becomes zeros rather than an error, and the tally then
 * chooses among 0, extract_damaged and error_read. A sink failure ends the copy at once with
 * error_write.
 */
#include "extract.h"

#include "lznt1.h"
#include "ntscan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ntscan {

namespace {

// Each sink write of real data is at most 1 MiB.
constexpr uint64_t bytes_per_read = 1u << 20;
// A larger compression unit is taken as corrupt, which bounds the two unit buffers.
constexpr uint64_t largest_unit = 1u << 20;

// Bytes of the data a copy took from the volume, and those it wrote as zeros
// because the volume could not give them.
struct read_damage {
    uint64_t read = 0;
    uint64_t unreadable = 0;
};

// Reads `length` bytes at `offset` of the stream. Where the volume fails, the
// stretch is read again a sector at a time, zeros standing for each sector
// that still fails: one bad sector costs that sector, not the file.
void read_around_damage(const ntfs_volume& volume, const platform::ntfs_data_layout& layout, uint64_t offset,
                        uint8_t* buffer, size_t length, read_damage& damage)
{
    if (volume.read_stream(layout, offset, buffer, length)) {
        damage.read += length;
        return;
    }
    // Pieces follow sector boundaries of the stream offset. Example: sector 512, offset 1000 and
    // length 2000 give pieces of 24, 512, 512, 512 and 440 bytes.
    const uint64_t sector = volume.geometry().bytes_per_sector, end = offset + length;
    for (uint64_t pos = offset; pos < end;) {
        const size_t n = size_t(std::min(sector - pos % sector, end - pos));
        uint8_t* at = buffer + (pos - offset);
        if (volume.read_stream(layout, pos, at, n)) {
            damage.read += n;
        } else {
            std::memset(at, 0, n);
            damage.unreadable += n;
        }
        pos += n;
    }
}

int copy_plain(const ntfs_volume& volume, const platform::ntfs_data_layout& layout, data_sink& out,
               read_damage& damage)
{
    const uint64_t cs = volume.geometry().cluster_bytes;
    std::vector<uint8_t> buffer;
    int result = 0;
    // The data size is rounded up to whole clusters.
    uint64_t clusters = (layout.data_size + cs - 1) / cs;
    bool ok = platform::for_each_ntfs_piece(layout, 0, clusters, [&](uint64_t vcn, int64_t lcn, uint64_t n) {
        // The last piece is clipped to the data size, so the tail of the final cluster is never
        // written.
        uint64_t from = vcn * cs, to = std::min(layout.data_size, (vcn + n) * cs);
        // Holes and pieces starting past the initialized size are written as zeros without a read.
        // A piece that starts before that size is read whole, and read_stream zeroes its tail.
        if (lcn == platform::ntfs_sparse_run || from >= layout.initialized_size) {
            if (!out.zeros(to - from))
                result = error_write;
            return result == 0;
        }
        for (uint64_t pos = from; pos < to; pos += bytes_per_read) {
            size_t length = size_t(std::min(bytes_per_read, to - pos));
            buffer.resize(length);
            read_around_damage(volume, layout, pos, buffer.data(), length, damage);
            if (!out.write(buffer.data(), length)) {
                result = error_write;
                return false;
            }
        }
        return true;
    });
    // A false result without a write error means for_each_ntfs_piece found part of the range
    // unmapped.
    if (!ok && result == 0) result = error_unmapped;
    return result;
}

int copy_compressed(const ntfs_volume& volume, const platform::ntfs_data_layout& layout, data_sink& out,
                    read_damage& damage)
{
    const uint64_t cs = volume.geometry().cluster_bytes;
    const uint64_t unit = layout.unit_clusters, unit_bytes = unit * cs;
    if (unit_bytes > largest_unit) return error_corrupt;
    std::vector<uint8_t> stored(unit_bytes), plain(unit_bytes);
    const uint64_t clusters = (layout.data_size + cs - 1) / cs;
    // Every cluster of the data must be mapped, even one that is a hole.
    if (clusters > layout.mapped_clusters()) return error_unmapped;

    for (uint64_t vcn = 0; vcn < clusters;) {
        // The last unit may be cut short where the mapping ends.
        uint64_t count = std::min(unit, layout.mapped_clusters() - vcn);
        uint64_t real = 0;
        // Real clusters are packed at the front of `stored` in VCN order, and holes are skipped.
        bool ok = platform::for_each_ntfs_piece(layout, vcn, count, [&](uint64_t, int64_t lcn, uint64_t n) {
            if (lcn == platform::ntfs_sparse_run)
                return true;
            bool read = volume.source().read(uint64_t(lcn) * cs, stored.data() + real * cs, n * cs);
            real += n;
            return read;
        });
        // The output for this unit is clipped to the data size.
        const uint64_t from = vcn * cs, length = std::min(layout.data_size - from, count * cs);
        // Lost bytes are counted as unreadable but add nothing to `read`.
        if (!ok) {
            // A unit read only in part cannot be decompressed: all of it is lost.
            if (!out.zeros(length)) return error_write;
            damage.unreadable += length;
            vcn += count;
            continue;
        }
        if (real == 0) {
            // Holes may run on for many units: skip to the next cluster.
            auto next =
                std::find_if(layout.runs.begin(), layout.runs.end(), [&](const platform::ntfs_data_run& r) {
                    return r.lcn != platform::ntfs_sparse_run && r.vcn + r.length > vcn;
                });
            // Resume at the unit holding the next real run, but at least one unit on. Example:
            // unit 16, holes from VCN 0 and the next real run at VCN 70 give max(16, 64) = 64.
            uint64_t resume = next == layout.runs.end() ? clusters : std::max(vcn + unit, next->vcn / unit * unit);
            resume = std::min(resume, clusters);
            if (!out.zeros(std::min(layout.data_size, resume * cs) - from)) return error_write;
            vcn = resume;
            continue;
        }
        damage.read += real * cs;
        const uint8_t* content = stored.data();
        // A unit whose clusters are all real is copied as stored. Fewer real clusters than the
        // unit means it is compressed with holes at its end.
        if (real < count) {
            // Cleared first so bytes the decompressor does not write come out as zeros.
            std::fill(plain.begin(), plain.end(), 0);
            if (!lznt1_decompress(std::span(stored.data(), real * cs), plain)) return error_corrupt;
            content = plain.data();
        }
        if (!out.write(content, length)) return error_write;
        vcn += count;
    }
    return 0;
}

} // namespace

int load_data(const ntfs_volume& volume, uint64_t record, std::span<const uint64_t> met_extensions,
              loaded_file& file, std::optional<platform::ntfs_data>& data)
{
    // The record must load as a file before its extensions are added.
    if (!volume.load_file(record, file)) return error_no_record;
    // Extension records the scan met are added to those the attribute list names.
    volume.add_extensions(file, met_extensions);
    data = platform::find_ntfs_data(file.records, volume.geometry().total_clusters);
    return data ? 0 : error_no_data;
}

int extract_file(const ntfs_volume& volume, uint64_t record, std::span<const uint64_t> met_extensions,
                 data_sink& out, platform::ntfs_data_layout& layout)
{
    layout = {};
    loaded_file file;
    std::optional<platform::ntfs_data> data;
    if (int r = load_data(volume, record, met_extensions, file, data); r != 0) return r;
    // A resident value has no layout, so `layout` stays empty.
    if (data->resident) return out.write(data->value.data(), data->value.size()) ? 0 : error_write;

    layout = data->layout;
    const uint64_t cs = volume.geometry().cluster_bytes;
    // Data longer than the mapped clusters cannot be placed, so extraction stops before writing
    // anything.
    if (layout.data_size > layout.mapped_clusters() * cs) return error_unmapped;
    read_damage damage;
    int result = layout.unit_clusters != 0 ? copy_compressed(volume, layout, out, damage)
                                           : copy_plain(volume, layout, out, damage);
    // When nothing failed, or on an error, the result stands as it is.
    if (result != 0 || damage.unreadable == 0) return result;
    // Zeros in place of everything the volume holds of the file are no recovery.
    return damage.read == 0 ? error_read : extract_damaged;
}

} // namespace ntscan
