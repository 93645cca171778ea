#include "platform/fs/fat_boot_record.h"
#include "platform/fs/fat_entry.h"
#include "platform/fs/probe_reading.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::detail {

namespace {

struct fat_layout {
    int bits = 0; // 12, 16 or 32
    uint32_t cluster_bytes = 0;
    uint64_t fat_offset = 0;
    uint64_t fat_bytes = 0;
    uint64_t root_offset = 0; // FAT12/16: the fixed root directory region
    uint32_t root_entries = 0;
    uint64_t data_offset = 0;
    uint32_t cluster_count = 0;
    uint32_t root_cluster = 0; // FAT32
};

bool read_fat_layout(const uint8_t* bs, fat_layout& f)
{
    // FAT has no signature; the jump instruction at its start stands in for one.
    if (bs[0] != 0xEB && bs[0] != 0xE9)
        return false;
    const std::optional<fat_boot_record> b = parse_fat_boot_record(bs);
    if (!b || b->cluster_count > 0x0FFFFFF5)
        return false;
    f.bits = b->fat_bits;
    if (f.bits == 32 && (le16(bs + 22) != 0 || b->root_entries != 0))
        return false;
    if (f.bits != 32 && b->root_entries == 0)
        return false;
    const uint32_t bps = b->bytes_per_sector;
    f.cluster_bytes = bps * b->sectors_per_cluster;
    f.fat_offset = uint64_t(b->reserved_sectors) * bps;
    f.fat_bytes = uint64_t(b->fat_sectors) * bps;
    f.root_offset = b->root_sector * bps;
    f.root_entries = b->root_entries;
    f.data_offset = b->data_sector * bps;
    f.cluster_count = uint32_t(b->cluster_count);
    f.root_cluster = f.bits == 32 ? b->root_cluster : 0;
    return true;
}

// Calls `visit(cluster)` for each of clusters 2 .. count+1 that the first
// FAT marks free, reading it in chunks; false when it cannot be read.
template <class Visit>
bool for_each_free_cluster(const volume_reader& vol, const fat_layout& f, Visit visit)
{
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
            if (cluster >= 2 &&
                fat_entry_value(f.bits, buf.data() + fat_entry_offset(f.bits, uint32_t(i)), uint32_t(i)) == 0)
                visit(cluster);
        }
    }
    return true;
}

bool count_free_clusters(const volume_reader& vol, const fat_layout& f, uint64_t& free)
{
    free = 0;
    return for_each_free_cluster(vol, f, [&](uint64_t) { ++free; });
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
        if (!vol.read(f.fat_offset + fat_entry_offset(32, c), next_raw, fat_entry_bytes(32)))
            return false;
        c = fat_entry_value(32, next_raw, c);
    }
    return false;
}

// The extended boot record after the BPB, which only a signature 0x29 says is there.
const uint8_t* extended_boot_record(const uint8_t* bs, int bits)
{
    const uint8_t* ext = bs + (bits == 32 ? 0x40 : 0x24);
    return ext[2] == 0x29 ? ext : nullptr;
}

std::string boot_sector_label(const uint8_t* bs, int bits)
{
    const uint8_t* ext = extended_boot_record(bs, bits);
    if (!ext)
        return {};
    const std::string label = fat_label_text(ext + 7);
    return label == "NO NAME" ? std::string() : label;
}

std::string volume_id(const uint8_t* bs, int bits)
{
    const uint8_t* ext = extended_boot_record(bs, bits);
    return ext ? serial_text(ext + 3, 4) : std::string();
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
    info.serial = volume_id(bs, f.bits);
    uint64_t free = 0;
    info.free_bytes = count_free_clusters(vol, f, free) ? free * f.cluster_bytes : 0;
    return true;
}

bool fat_free_runs(const volume_reader& vol, const uint8_t* bs, std::vector<byte_run>& runs)
{
    fat_layout f;
    return read_fat_layout(bs, f) && for_each_free_cluster(vol, f, [&](uint64_t cluster) {
               append_run(runs, f.data_offset + (cluster - 2) * f.cluster_bytes, f.cluster_bytes);
           });
}

} // namespace platform::detail
