#include "platform/fs/probe_reading.h"

#include "platform/little_endian.h"

#include <algorithm>
#include <vector>

namespace platform::detail {

namespace {

bool is_power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }


struct fat_layout {
    int bits = 0; // 12, 16 or 32
    uint32_t bytes_per_sector = 0;
    uint32_t cluster_bytes = 0;
    uint64_t fat_offset = 0;
    uint64_t fat_bytes = 0;
    uint64_t root_offset = 0; // FAT12/16: the fixed root directory region
    uint32_t root_entries = 0;
    uint64_t data_offset = 0;
    uint32_t cluster_count = 0;
    uint32_t root_cluster = 0; // FAT32
};

// The FAT type follows from the cluster count alone, as every FAT driver decides it.
bool read_fat_layout(const uint8_t* bs, fat_layout& f)
{
    if (bs[0] != 0xEB && bs[0] != 0xE9)
        return false;
    const uint32_t bps = le16(bs + 11);
    const uint32_t spc = bs[13];
    const uint32_t reserved = le16(bs + 14);
    const uint32_t fats = bs[16];
    const uint32_t root_entries = le16(bs + 17);
    const uint32_t sectors16 = le16(bs + 19);
    const uint32_t fat_size16 = le16(bs + 22);
    const uint32_t sectors32 = le32(bs + 32);
    const uint32_t fat_size32 = le32(bs + 36);
    if (!is_power_of_two(bps) || bps < 512 || bps > 4096 || !is_power_of_two(spc) ||
        reserved == 0 || fats == 0)
        return false;
    const uint64_t total_sectors = sectors16 ? sectors16 : sectors32;
    const uint64_t fat_sectors = fat_size16 ? fat_size16 : fat_size32;
    const uint64_t root_sectors = (uint64_t(root_entries) * 32 + bps - 1) / bps;
    const uint64_t meta_sectors = reserved + uint64_t(fats) * fat_sectors + root_sectors;
    if (fat_sectors == 0 || total_sectors <= meta_sectors)
        return false;
    const uint64_t clusters = (total_sectors - meta_sectors) / spc;
    if (clusters == 0 || clusters > 0x0FFFFFF5)
        return false;

    f.bits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
    if (f.bits == 32 && (fat_size16 != 0 || root_entries != 0))
        return false;
    if (f.bits != 32 && root_entries == 0)
        return false;
    f.bytes_per_sector = bps;
    f.cluster_bytes = bps * spc;
    f.fat_offset = uint64_t(reserved) * bps;
    f.fat_bytes = fat_sectors * bps;
    f.root_offset = (reserved + uint64_t(fats) * fat_sectors) * bps;
    f.root_entries = root_entries;
    f.data_offset = meta_sectors * bps;
    f.cluster_count = uint32_t(clusters);
    f.root_cluster = f.bits == 32 ? le32(bs + 44) : 0;
    return true;
}

uint32_t fat_entry(const fat_layout& f, const uint8_t* fat, uint32_t cluster)
{
    switch (f.bits) {
    case 12: {
        const uint32_t v = le16(fat + cluster + cluster / 2);
        return cluster & 1 ? v >> 4 : v & 0xFFF;
    }
    case 16:
        return le16(fat + 2 * size_t(cluster));
    default:
        return le32(fat + 4 * size_t(cluster)) & 0x0FFFFFFF;
    }
}

// Counts free entries of clusters 2 .. count+1, reading the first FAT in chunks.
bool count_free_clusters(const volume_reader& vol, const fat_layout& f, uint64_t& free)
{
    free = 0;
    // One past the last cluster; a FAT too short for its clusters is counted as far as it goes.
    const uint64_t last = std::min(uint64_t(f.cluster_count) + 2, f.fat_bytes * 8 / f.bits);
    // Chunks hold whole groups of entries: 2 FAT12 entries are 3 bytes.
    const uint32_t group_bytes = f.bits == 12 ? 3 : f.bits / 8;
    const uint32_t group_entries = f.bits == 12 ? 2 : 1;
    const uint64_t chunk_groups = chunk_bytes / group_bytes;
    std::vector<uint8_t> buf;
    for (uint64_t first = 0; first < last; first += chunk_groups * group_entries) {
        const uint64_t entries = std::min(last - first, chunk_groups * group_entries);
        const uint64_t byte_start = first / group_entries * group_bytes;
        const uint64_t byte_count =
            std::min((entries + group_entries - 1) / group_entries * group_bytes,
                     f.fat_bytes - byte_start);
        buf.assign(size_t(byte_count) + 1, 0); // +1: the last FAT12 entry is read as 16 bits
        if (!vol.read(f.fat_offset + byte_start, buf.data(), size_t(byte_count)))
            return false;
        for (uint64_t i = 0; i < entries; ++i) {
            const uint64_t cluster = first + i;
            if (cluster >= 2 && fat_entry(f, buf.data(), uint32_t(i)) == 0)
                ++free;
        }
    }
    return true;
}

// Label bytes are the OEM code page; ASCII passes, the rest is taken as Latin-1.
std::string fat_label_text(const uint8_t* name11)
{
    std::string out;
    for (int i = 0; i < 11; ++i) {
        uint8_t c = name11[i];
        if (i == 0 && c == 0x05)
            c = 0xE5;
        append_utf8(out, c);
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

enum class scan_result { found, end, more };

// Looks for the volume-label entry among directory entries.
scan_result find_label_entry(const uint8_t* entries, size_t count, std::string& label)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = entries + 32 * i;
        if (e[0] == 0x00)
            return scan_result::end;
        if (e[0] == 0xE5 || (e[11] & 0x3F) == 0x0F)
            continue;
        if ((e[11] & 0x18) == 0x08) {
            label = fat_label_text(e);
            return scan_result::found;
        }
    }
    return scan_result::more;
}

bool root_directory_label(const volume_reader& vol, const fat_layout& f, std::string& label)
{
    if (f.bits != 32) {
        std::vector<uint8_t> root(size_t(f.root_entries) * 32);
        return vol.read(f.root_offset, root) &&
               find_label_entry(root.data(), f.root_entries, label) == scan_result::found;
    }
    // FAT32: the root is a cluster chain, which may loop.
    std::vector<uint8_t> cluster(f.cluster_bytes);
    uint8_t next_raw[4];
    uint32_t c = f.root_cluster;
    for (uint64_t steps = 0; steps < root_scan_clusters(f.cluster_bytes); ++steps) {
        if (c < 2 || c >= f.cluster_count + 2)
            return false;
        if (!vol.read(f.data_offset + uint64_t(c - 2) * f.cluster_bytes, cluster))
            return false;
        const scan_result r = find_label_entry(cluster.data(), f.cluster_bytes / 32, label);
        if (r != scan_result::more)
            return r == scan_result::found;
        if (!vol.read(f.fat_offset + uint64_t(c) * 4, next_raw, 4))
            return false;
        c = le32(next_raw) & 0x0FFFFFFF;
    }
    return false;
}

std::string boot_sector_label(const uint8_t* bs, int bits)
{
    const uint8_t* ext = bs + (bits == 32 ? 0x40 : 0x24);
    if (ext[2] != 0x29)
        return {};
    const std::string label = fat_label_text(ext + 7);
    return label == "NO NAME" ? std::string() : label;
}

} // namespace

bool probe_fat(const volume_reader& vol, const uint8_t* bs, fs_info& info)
{
    fat_layout f;
    if (!read_fat_layout(bs, f))
        return false;
    if (f.bits == 32)
        info.file_system = "FAT32";
    info.total_bytes = uint64_t(f.cluster_count) * f.cluster_bytes;
    std::string label;
    info.label = root_directory_label(vol, f, label) ? label : boot_sector_label(bs, f.bits);
    uint64_t free = 0;
    info.free_bytes = count_free_clusters(vol, f, free) ? free * f.cluster_bytes : 0;
    return true;
}

} // namespace platform::detail
