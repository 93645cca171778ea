/*
 * Builds a small FAT12/16 volume in memory, sector by sector. The constructor picks the smallest
 * FAT that covers the clusters left over, then writes the boot record and FAT entries 0 and 1. The
 * layout after `start` is: reserved sectors, `fat_count` FAT copies, the fixed root, then the data
 * area from cluster 2. `root_entry`, `cluster` and `set_fat` compute their offsets from that
 * layout, and `chain` and `write_file` are built on them. The free functions write raw directory
 * entries, long-name slots, deletion marks and repeatable content into pointers into these bytes.
 */
#include "fat_image_builder.h"

#include <cstring>
#include <fstream>

namespace {

void store16(uint8_t* p, unsigned v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void store32(uint8_t* p, uint32_t v)
{
    store16(p, v & 0xFFFF);
    store16(p + 2, v >> 16);
}

} // namespace

fat_image_builder::fat_image_builder(uint32_t total_, unsigned spc, unsigned root, uint32_t start_)
    : start(start_), total(total_), sectors_per_cluster(spc), root_entries(root)
{
    // Smallest FAT that covers the clusters it leaves.
    for (fat_sectors = 1;; ++fat_sectors) {
        // A bigger FAT leaves fewer clusters, so the need shrinks as `fat_sectors` grows and the
        // loop ends. For 4096 sectors, 1 per cluster and 512 root entries: at 11 FAT sectors there
        // are 4041 clusters needing 6065 bytes, more than 5632; at 12 there are 4039 needing 6062,
        // which fits in 6144.
        const uint32_t clusters = cluster_count();
        // Below 4085 clusters the volume is FAT12, the same boundary the driver test checks.
        fat_bits = clusters < 4085 ? 12 : 16;
        // FAT12 entries take 1.5 bytes and FAT16 entries 2; the +2 counts entries 0 and 1.
        const uint64_t need = fat_bits == 12 ? (uint64_t(clusters + 2) * 3 + 1) / 2 : (clusters + 2) * 2ull;
        if (fat_sectors * 512ull >= need)
            break;
    }
    bytes.assign(size_t(start + total) * 512, 0);
    uint8_t* b = boot();
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(b + 3, "MSWIN4.1", 8);
    store16(b + 11, 512);
    b[13] = uint8_t(spc);
    store16(b + 14, reserved);
    b[16] = uint8_t(fat_count);
    store16(b + 17, root);
    // Totals that fit in 16 bits go in the small field; all others go in the 32-bit field, leaving
    // the small one 0.
    if (total < 65536)
        store16(b + 19, total);
    else
        store32(b + 32, total);
    b[21] = 0xF8;
    store16(b + 22, fat_sectors);
    store32(b + 28, start);
    b[38] = 0x29;
    std::memcpy(b + 43, "NO NAME    ", 11);
    std::memcpy(b + 54, fat_bits == 12 ? "FAT12   " : "FAT16   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    // FAT12 keeps only 12 bits, so these become 0xFF8 and 0xFFF.
    set_fat(0, 0xFFF8);
    set_fat(1, 0xFFFF);
}

uint32_t fat_image_builder::cluster_count() const
{
    // 16 directory entries of 32 bytes fill a 512-byte sector.
    const uint32_t system = reserved + fat_sectors * fat_count + root_entries / 16;
    return (total - system) / sectors_per_cluster;
}

uint8_t* fat_image_builder::root_entry(unsigned index)
{
    const size_t sector = start + reserved + fat_sectors * fat_count;
    return &bytes[sector * 512 + index * 32];
}

uint8_t* fat_image_builder::cluster(uint32_t number)
{
    // Cluster 2 is the first data cluster. In the 4096/1/512 volume it is sector 1 + 24 + 32 = 57.
    const size_t sector = start + reserved + fat_sectors * fat_count + root_entries / 16 +
                          size_t(number - 2) * sectors_per_cluster;
    return &bytes[sector * 512];
}

void fat_image_builder::set_fat(uint32_t cluster, uint32_t value)
{
    for (unsigned copy = 0; copy < fat_count; ++copy) {
        uint8_t* fat = &bytes[(size_t(start) + reserved + copy * fat_sectors) * 512];
        if (fat_bits == 16) {
            store16(fat + cluster * 2, value);
            continue;
        }
        // A FAT12 entry n starts at byte n + n/2. Odd entries take the high 12 bits of the 16-bit
        // word and even ones the low 12 bits; the neighbour's nibble is kept. For example, cluster
        // 3 is at byte 4, in the high bits.
        uint8_t* p = fat + cluster + cluster / 2;
        const unsigned word = p[0] | p[1] << 8;
        const unsigned v = value & 0xFFF;
        store16(p, cluster & 1 ? (word & 0x000F) | v << 4 : (word & 0xF000) | v);
    }
}

void fat_image_builder::chain(const std::vector<uint32_t>& clusters)
{
    for (size_t i = 0; i < clusters.size(); ++i)
        set_fat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : 0xFFFF);
}

void fat_image_builder::write_file(const std::vector<uint32_t>& clusters,
                                   const std::vector<uint8_t>& content)
{
    size_t done = 0;
    for (uint32_t c : clusters) {
        // The last cluster takes only what remains, and clusters beyond the content get 0 bytes;
        // unwritten bytes of a cluster keep their old value.
        const size_t n = std::min(cluster_bytes(), content.size() - done);
        std::memcpy(cluster(c), content.data() + done, n);
        done += n;
    }
}

void fat_image_builder::save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

fat_image_builder deleted_folder_chain(uint32_t depth)
{
    // One sector per cluster and a single root sector. With depth 3, folders sit at clusters 2, 3
    // and 4, each a one-cluster chain, and the file in cluster 4 points at cluster 6, which has no
    // FAT entry.
    fat_image_builder image(depth + 400, 1, 16);
    const std::string folder = "\xE5          ";
    put_short_entry(image.root_entry(0), folder, 0x10, 2, 0);
    for (uint32_t level = 0; level < depth; ++level) {
        const uint32_t cluster = 2 + level;
        image.set_fat(cluster, 0xFFFF);
        if (level + 1 < depth)
            put_short_entry(image.cluster(cluster), folder, 0x10, cluster + 1, 0);
        else
            put_short_entry(image.cluster(cluster), "\xE5       TXT", 0x20, 3 + depth, 5);
    }
    return image;
}

void put_short_entry(uint8_t* e, const std::string& name, uint8_t attributes, uint32_t cluster,
                     uint32_t size, uint8_t case_bits)
{
    std::memset(e, 0, 32);
    // `name` must hold at least 11 bytes.
    std::memcpy(e, name.data(), 11);
    e[11] = attributes;
    e[12] = case_bits;
    store16(e + 14, 0x6000);        // 12:00:00
    store16(e + 16, (45 << 9) | (3 << 5) | 14); // 2025-03-14
    // The start cluster is split: high half at offset 20, low half at 26.
    store16(e + 20, cluster >> 16);
    store16(e + 22, 0x6000);
    store16(e + 24, (45 << 9) | (3 << 5) | 15);
    store16(e + 26, cluster & 0xFFFF);
    store32(e + 28, size);
}

uint8_t short_name_checksum_of(const uint8_t* entry)
{
    uint8_t sum = 0;
    for (unsigned i = 0; i < 11; ++i)
        sum = uint8_t(((sum >> 1) | (sum << 7)) + entry[i]);
    return sum;
}

unsigned put_long_name(uint8_t* short_entry, const std::u16string& name)
{
    // Byte offsets of the 13 UTF-16 units inside one long-name slot.
    static const unsigned offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // One slot per 13 units, rounded up; a 21-unit name takes 2.
    const unsigned parts = unsigned(name.size() + 12) / 13;
    const uint8_t sum = short_name_checksum_of(short_entry);
    for (unsigned part = 1; part <= parts; ++part) {
        // Part k sits k slots before the short entry, so the last part, flagged with 0x40, is the
        // farthest back. The caller must leave room for `parts` slots there.
        uint8_t* e = short_entry - part * 32;
        std::memset(e, 0, 32);
        e[0] = uint8_t(part | (part == parts ? 0x40 : 0));
        e[11] = 0x0F;
        e[13] = sum;
        for (unsigned k = 0; k < 13; ++k) {
            const size_t at = (part - 1) * 13 + k;
            // A single 0 follows the name, then 0xFFFF padding; a name whose length is a multiple
            // of 13 gets no 0.
            const unsigned unit = at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF;
            store16(e + offsets[k], unit);
        }
    }
    return parts;
}

void delete_entry(uint8_t* short_entry, unsigned slots)
{
    // Slot 0 is the short entry itself; slots 1 to `slots` are the long-name slots before it.
    for (unsigned slot = 0; slot <= slots; ++slot)
        short_entry[-ptrdiff_t(slot) * 32] = 0xE5;
}

std::vector<uint8_t> pattern(size_t size, unsigned seed)
{
    std::vector<uint8_t> out(size);
    // The same seed always gives the same bytes; each byte takes bits 16 to 23 of the state.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return out;
}
