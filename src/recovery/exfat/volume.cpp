/*
 * Opens an exFAT volume for recovery: open reads the boot region's geometry, then scans the root
 * directory for the allocation bitmap and the up-case table, and answers allocation, FAT-link and
 * cluster-run queries afterwards. open must come first, because it sizes the one-sector FAT cache
 * that next fills and reuses and loads the bitmap_ that in_use indexes. clusters follows a
 * contiguous run, a FAT chain or the free clusters, and read_clusters reads the bytes of whatever
 * run it returns.
 */
#include "recovery/exfat/volume.h"

#include "platform/bytes/little_endian.h"
#include "recovery/exfat/entry_set.h"

#include <algorithm>
#include <unordered_set>

namespace exfat {

namespace {

constexpr uint32_t last_cluster_mark = 0xFFFFFFF7; // bad cluster and end of chain from here on

// The root directory's first clusters hold its metadata entries; a chain is
// read no further than a directory of 65,536 entries.
constexpr uint64_t metadata_scan_bytes = 65536 * entry_bytes;

uint64_t clusters_for(uint64_t bytes, uint32_t cluster_bytes)
{
    // Rounds up to whole clusters: 5000 bytes with 4096-byte clusters gives 1 + 1 = 2.
    return bytes / cluster_bytes + (bytes % cluster_bytes != 0);
}

} // namespace

bool volume::open()
{
    const std::optional<geometry> found = read_boot_region(source_);
    if (!found)
        return false;
    layout_ = *found;
    fat_sector_.assign(layout_.sector_bytes, 0);
    // UINT64_MAX matches no sector, so the first call to next always reads one.
    fat_sector_offset_ = UINT64_MAX;
    return read_metadata();
}

bool volume::in_use(uint32_t cluster) const
{
    if (!layout_.valid_cluster(cluster))
        return true;
    // Heap clusters are numbered from 2, so cluster 2 is bit 0; cluster 10 is bit 8, which is bit
    // 0 of byte 1.
    const uint32_t bit = cluster - 2;
    return (bitmap_[bit / 8] >> (bit % 8)) & 1;
}

std::optional<uint32_t> volume::next(uint32_t cluster)
{
    const uint64_t offset = layout_.fat_offset + uint64_t(cluster) * 4;
    // Rounds down to the start of the sector: with fat_offset 4096, cluster 200 and 512-byte
    // sectors, the offset is 4896, the sector is 4608, and the link is at byte 288 of the buffer.
    const uint64_t sector = offset - offset % layout_.sector_bytes;
    if (sector != fat_sector_offset_) {
        if (!source_.read(sector, fat_sector_.data(), fat_sector_.size()))
            return std::nullopt;
        fat_sector_offset_ = sector;
    }
    return platform::le32(&fat_sector_[size_t(offset - sector)]);
}

std::vector<uint32_t> volume::clusters(uint32_t first, uint64_t count, run_kind kind)
{
    std::vector<uint32_t> run;
    // The cap stops a huge count from being taken as the loop bound; no run can hold more clusters
    // than the heap.
    count = std::min<uint64_t>(count, layout_.cluster_count);
    // A chain that comes back to a cluster it has passed ends there.
    std::unordered_set<uint32_t> passed;
    uint32_t c = first;
    // The insert is only tried for chains; a cluster seen before makes it fail, which ends the
    // loop.
    while (run.size() < count && layout_.valid_cluster(c) &&
           (kind != run_kind::chain || passed.insert(c).second)) {
        run.push_back(c);
        if (kind == run_kind::contiguous) {
            ++c;
        } else if (kind == run_kind::chain) {
            const std::optional<uint32_t> link = next(c);
            // A link at or above the mark, or one that cannot be read, ends the chain after the
            // current cluster.
            if (!link || *link >= last_cluster_mark)
                break;
            c = *link;
        } else {
            // Skips over the clusters the bitmap marks in use; leaving the heap ends the run at
            // the loop test.
            do
                ++c;
            while (layout_.valid_cluster(c) && in_use(c));
        }
    }
    return run;
}

bool volume::read_clusters(const std::vector<uint32_t>& clusters, std::vector<uint8_t>& out)
{
    out.resize(clusters.size() * size_t(layout_.cluster_bytes));
    for (size_t i = 0; i < clusters.size(); ++i)
        if (!source_.read(layout_.cluster_offset(clusters[i]), &out[i * layout_.cluster_bytes],
                          layout_.cluster_bytes))
            return false;
    return true;
}

bool volume::read_metadata_file(uint32_t first, uint64_t bytes, std::vector<uint8_t>& out)
{
    const uint64_t count = clusters_for(bytes, layout_.cluster_bytes);
    const std::vector<uint32_t> run = clusters(first, count, run_kind::chain);
    // A chain that ends before the needed cluster count fails the read; the tail of the last
    // cluster is trimmed next.
    if (run.size() != count || !read_clusters(run, out))
        return false;
    out.resize(size_t(bytes));
    return true;
}

bool volume::read_metadata()
{
    // One bit per heap cluster, rounded up: 1000 clusters need 125 bytes.
    const uint64_t bitmap_bytes = (uint64_t(layout_.cluster_count) + 7) / 8;
    // A bitmap the source cannot hold is not allocated for.
    if (source_.size() != platform::byte_source::unknown_size && bitmap_bytes > source_.size())
        return false;
    const std::vector<uint32_t> root =
        clusters(layout_.root_cluster, clusters_for(metadata_scan_bytes, layout_.cluster_bytes), run_kind::chain);
    std::vector<uint8_t> directory;
    if (!read_clusters(root, directory))
        return false;
    bool have_bitmap = false;
    // A type_end entry ends the scan, even if more clusters were read.
    for (size_t i = 0; i + entry_bytes <= directory.size() && directory[i] != type_end; i += entry_bytes) {
        const uint8_t* e = &directory[i];
        const uint32_t first = platform::le32(e + 20);
        const uint64_t length = platform::le64(e + 24);
        // The first bitmap serves the first FAT; only TexFAT has a second.
        if (e[0] == type_bitmap && !have_bitmap && length >= bitmap_bytes) {
            std::vector<uint8_t> bitmap;
            have_bitmap = read_metadata_file(first, bitmap_bytes, bitmap);
            if (have_bitmap)
                bitmap_ = std::move(bitmap);
        } else if (e[0] == type_upcase && length <= 0x20000) {
            std::vector<uint8_t> table;
            if (read_metadata_file(first, length, table))
                upcase_.load(table.data(), table.size());
        }
    }
    // Only the bitmap decides success.
    return have_bitmap;
}

} // namespace exfat
