/*
 * Reads an exFAT volume's size, serial, label and free space. The geometry comes from the main or
 * backup boot region. The label and the bitmap's place come from the root directory, walked along
 * its FAT chain. The free count comes from the allocation bitmap when its clusters are contiguous;
 * otherwise it comes from the boot sector's percent in use, when that is stated.
 */
#include "platform/fs/probe_reading.h"

#include "platform/fs/bitmap_bits.h"
#include "platform/fs/exfat_boot_region.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::detail {

namespace {

struct exfat_root_facts {
    std::string label;
    uint32_t bitmap_cluster = 0;
    uint64_t bitmap_bytes = 0;
};

// The label and allocation-bitmap entries of the root directory, along its FAT chain.
void read_exfat_root(const volume_reader& vol, const exfat::geometry& x, exfat_root_facts& facts)
{
    std::vector<uint8_t> cluster(size_t(x.cluster_bytes));
    uint8_t next_raw[4];
    uint32_t c = x.root_cluster;
    bool have_bitmap = false;
    // The walk stops at an invalid next cluster, the end-of-chain mark among them, and after the
    // steps root_scan_clusters allows, which bounds a looping chain.
    for (uint64_t steps = 0; steps < root_scan_clusters(x.cluster_bytes) && x.valid_cluster(c);
         ++steps) {
        if (!vol.read(x.cluster_offset(c), cluster))
            return;
        for (size_t i = 0; i + 32 <= cluster.size(); i += 32) {
            const uint8_t* e = &cluster[i];
            // Entry type 0 ends the directory, so nothing after it is read.
            if (e[0] == 0x00)
                return;
            // The label entry gives its character count at byte 1, capped at 11 UTF-16 units read
            // from byte 2; a later label entry overwrites an earlier one.
            if (e[0] == 0x83)
                facts.label = utf16le_to_utf8(e + 2, std::min<size_t>(e[1], 11));
            if (e[0] == 0x81 && !have_bitmap) { // the first bitmap serves the first FAT
                // The bitmap entry holds its first cluster at byte 20 and its length in bytes at
                // byte 24.
                facts.bitmap_cluster = le32(e + 20);
                facts.bitmap_bytes = le64(e + 24);
                have_bitmap = true;
            }
        }
        // Each FAT entry is 4 bytes, so cluster c's successor lies at fat_offset + 4c.
        if (!vol.read(x.fat_offset + uint64_t(c) * 4, next_raw, 4))
            return;
        c = le32(next_raw);
    }
}

// Whether the bitmap's clusters follow one another in the FAT, as every
// formatter lays them out.
bool exfat_bitmap_contiguous(const volume_reader& vol, const exfat::geometry& x, uint32_t first,
                             uint64_t bytes)
{
    const uint64_t clusters = (bytes + x.cluster_bytes - 1) / x.cluster_bytes;
    // The clusters from `first` to the heap's end bound the length: with 100 clusters and first
    // 98, 100 - 96 leaves 4.
    if (clusters == 0 || clusters > x.cluster_count - (uint64_t(first) - 2))
        return false;
    if (clusters == 1)
        return true;
    // Only the entries of the first clusters - 1 clusters are read, and each must name the next
    // cluster.
    std::vector<uint8_t> chain(size_t(clusters - 1) * 4);
    if (!vol.read(x.fat_offset + uint64_t(first) * 4, chain))
        return false;
    for (uint64_t i = 0; i + 1 < clusters; ++i)
        if (le32(&chain[size_t(i) * 4]) != first + i + 1)
            return false;
    return true;
}

// Only a contiguous bitmap is read; any other is left to the boot sector.
bool exfat_free_clusters(const volume_reader& vol, const exfat::geometry& x,
                         const exfat_root_facts& facts, uint64_t& free)
{
    // One bit per cluster, rounded up to whole bytes: 1000 clusters need 125 bytes.
    const uint64_t needed = (uint64_t(x.cluster_count) + 7) / 8;
    if (!x.valid_cluster(facts.bitmap_cluster) || facts.bitmap_bytes < needed ||
        !exfat_bitmap_contiguous(vol, x, facts.bitmap_cluster, needed))
        return false;
    free = 0;
    uint64_t bits_left = x.cluster_count;
    std::vector<uint8_t> buf;
    for (uint64_t done = 0; bits_left > 0;) {
        // Reads at most chunk_bytes at a time and counts only bits that stand for clusters, so
        // padding bits in the last byte are ignored.
        const uint64_t bytes = std::min<uint64_t>(chunk_bytes, (bits_left + 7) / 8);
        buf.resize(size_t(bytes));
        if (!vol.read(x.cluster_offset(facts.bitmap_cluster) + done, buf))
            return false;
        const uint64_t bits = std::min(bits_left, bytes * 8);
        free += count_clear_bits(buf, 0, bits);
        bits_left -= bits;
        done += bytes;
    }
    return true;
}

} // namespace

bool probe_exfat(const volume_reader& vol, const uint8_t* bs, fs_info& info)
{
    // A volume whose main boot sector names another file system is not one
    // to look for a backup region in.
    if (std::memcmp(bs + 3, "EXFAT   ", 8) != 0)
        return false;
    const std::optional<exfat::geometry> found = exfat::read_boot_region(vol.source());
    if (!found)
        return false;
    const exfat::geometry& x = *found;
    // The total is the cluster heap's size, not the whole volume's sector count.
    info.total_bytes = uint64_t(x.cluster_count) * x.cluster_bytes;
    info.serial = serial_text(bs + 0x64, 4);
    exfat_root_facts facts;
    read_exfat_root(vol, x, facts);
    info.label = facts.label;
    uint64_t free = 0;
    if (exfat_free_clusters(vol, x, facts, free))
        info.free_bytes = free * x.cluster_bytes;
    else if (x.percent_in_use <= 100)
        info.free_bytes = uint64_t(x.cluster_count) * (100 - x.percent_in_use) / 100 * x.cluster_bytes;
    return true;
}

} // namespace platform::detail
