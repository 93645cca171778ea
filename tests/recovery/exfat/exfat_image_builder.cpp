/*
 * Builds exFAT images for recovery tests. format runs mkfs.exfat, loads the whole image into
 * memory and reads the layout from the boot sector and from the root's bitmap and upcase entries;
 * the other methods edit only that copy, taking clusters from the bitmap, writing entry sets and
 * chaining clusters in the FAT, while remove marks sets deleted and leaves their data. Edits reach
 * the file only through save, which check then examines with fsck.exfat.
 */
#include "exfat_image_builder.h"

#include "platform/bytes/little_endian.h"
#include "recovery/exfat/entry_set.h"
#include "test_support.h"

#include <algorithm>
#include <fstream>

using platform::le32;
using platform::le64;
using platform::put_le16;
using platform::put_le32;
using platform::put_le64;

bool exfat_image_builder::format(const std::string& path, uint64_t bytes, uint32_t cluster_bytes)
{
    path_ = path;
    test_support::make_sparse_file(path, bytes);
    if (test_support::run("mkfs.exfat -c " + std::to_string(cluster_bytes) + " -L CARD " + path +
                          " >/dev/null 2>&1") != 0)
        return false;
    bytes_ = test_support::read_file(path);
    const uint8_t* bs = bytes_.data();
    // Sector size and sectors per cluster are stored as powers of two: shifts 9 and 3 give
    // 512-byte sectors and 4096-byte clusters.
    const uint32_t sector_bytes = 1u << bs[0x6C];
    cluster_bytes_ = sector_bytes << bs[0x6D];
    fat_offset_ = uint64_t(le32(bs + 0x50)) * sector_bytes;
    heap_offset_ = uint64_t(le32(bs + 0x58)) * sector_bytes;
    cluster_count_ = le32(bs + 0x5C);
    root_cluster_ = le32(bs + 0x60);
    const uint8_t* root = at(cluster_offset(root_cluster_));
    // Walks the root's 32-byte entries until a zero type byte ends the directory; 0x81 is the
    // allocation bitmap and 0x82 the upcase table, each with its first cluster at byte 20 and its
    // length at byte 24.
    for (size_t i = 0; i < cluster_bytes_ && root[i] != 0; i += 32) {
        if (root[i] == 0x81)
            bitmap_offset_ = cluster_offset(le32(root + i + 20));
        if (root[i] == 0x82)
            upcase_.load(at(cluster_offset(le32(root + i + 20))), size_t(le64(root + i + 24)));
    }
    // Format counts as failed when no bitmap entry was found.
    return bitmap_offset_ != 0;
}

exfat_image_builder::directory exfat_image_builder::root()
{
    directory d;
    d.clusters = {root_cluster_};
    const uint8_t* entries = at(cluster_offset(root_cluster_));
    // used counts the entries already there, so new sets are appended after them.
    while (entries[d.used * 32] != 0)
        ++d.used;
    return d;
}

void exfat_image_builder::set_in_use(uint32_t cluster, bool used)
{
    // Bitmap bits start at cluster 2: cluster 13 is bit 3 of byte 1.
    uint8_t& byte = bytes_[size_t(bitmap_offset_ + (cluster - 2) / 8)];
    const uint8_t bit = uint8_t(1u << ((cluster - 2) % 8));
    byte = used ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

bool exfat_image_builder::in_use(uint32_t cluster) const
{
    return (bytes_[size_t(bitmap_offset_ + (cluster - 2) / 8)] >> ((cluster - 2) % 8)) & 1;
}

void exfat_image_builder::set_fat(uint32_t cluster, uint32_t value)
{
    // Each FAT entry is four bytes, indexed by cluster number.
    put_le32(&bytes_[size_t(fat_offset_ + uint64_t(cluster) * 4)], value);
}

std::vector<uint32_t> exfat_image_builder::allocate(size_t count)
{
    std::vector<uint32_t> taken;
    // First fit over clusters 2 to cluster_count_ + 1; when the heap runs out, fewer clusters than
    // asked are returned.
    for (uint32_t c = 2; c < cluster_count_ + 2 && taken.size() < count; ++c)
        if (!in_use(c)) {
            set_in_use(c, true);
            taken.push_back(c);
        }
    return taken;
}

exfat_image_builder::file exfat_image_builder::add_set(directory& parent, const std::u16string& name,
                                                       uint16_t attributes, uint64_t length, uint64_t valid,
                                                       const std::vector<uint32_t>& clusters, bool chained)
{
    // Each name entry holds 15 UTF-16 units, so a 20-unit name needs 2 and the set has 4 entries:
    // file entry, stream extension and names.
    const size_t name_entries = (name.size() + 14) / 15;
    file f;
    const size_t count = 2 + name_entries;
    f.clusters = clusters;
    f.chained = chained;
    const size_t per_cluster = cluster_bytes_ / 32;
    std::vector<uint8_t> set(count * 32, 0);
    uint8_t* e = set.data();
    e[0] = 0x85;
    e[1] = uint8_t(count - 1);
    put_le16(e + 4, attributes);
    // 2025-04-12 13:25:20.50 in UTC+2.
    for (const int at : {8, 12, 16})
        put_le32(e + at, 0x5A8C6B2Au);
    e[20] = 50;
    for (const int at : {22, 23, 24})
        e[at] = 0x80 | 8;
    uint8_t* s = e + 32;
    s[0] = 0xC0;
    // Bit 0x02 marks the clusters as one contiguous run with no FAT chain.
    s[1] = uint8_t(0x01 | (chained || clusters.empty() ? 0 : 0x02)); // an empty file has no run
    s[3] = uint8_t(name.size());
    // The hash uses the upcase table loaded by format, which must therefore run first.
    put_le16(s + 4, upcase_.name_hash(name));
    put_le64(s + 8, valid);
    put_le32(s + 20, clusters.empty() ? 0 : clusters.front());
    put_le64(s + 24, length);
    for (size_t k = 0; k < name_entries; ++k) {
        uint8_t* n = e + (2 + k) * 32;
        n[0] = 0xC1;
        for (size_t u = 0; u < 15 && k * 15 + u < name.size(); ++u)
            put_le16(n + 2 + 2 * u, name[k * 15 + u]);
    }
    // The checksum covers the whole set, so it is written only after every other field.
    put_le16(e + 2, exfat::set_checksum(set.data(), count));
    for (size_t i = 0; i < count; ++i, ++parent.used) {
        // Entries continue into the parent's next cluster when one fills; at() throws
        // std::out_of_range when the parent has no cluster left.
        f.entries.push_back(cluster_offset(parent.clusters.at(parent.used / per_cluster)) +
                            parent.used % per_cluster * 32);
        std::copy_n(&set[i * 32], 32, at(f.entries.back()));
    }
    f.position = f.entries.front();
    if (chained) {
        for (size_t i = 0; i < clusters.size(); ++i)
            set_fat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : 0xFFFFFFFF);
    }
    return f;
}

exfat_image_builder::file exfat_image_builder::add_folder(directory& parent, const std::u16string& name,
                                                          directory& made, size_t clusters)
{
    made = {};
    made.clusters = allocate(clusters);
    for (const uint32_t c : made.clusters)
        std::fill_n(at(cluster_offset(c)), cluster_bytes_, 0);
    const uint64_t length = uint64_t(clusters) * cluster_bytes_;
    return add_set(parent, name, 0x10, length, length, made.clusters, false);
}

exfat_image_builder::file exfat_image_builder::add_file(directory& parent, const std::u16string& name,
                                                        const std::vector<uint8_t>& content,
                                                        const std::vector<uint32_t>& clusters, bool chained,
                                                        uint64_t valid)
{
    for (size_t i = 0; i < clusters.size(); ++i) {
        const size_t from = i * cluster_bytes_;
        // Only the first valid bytes are copied: with 4096-byte clusters and valid 5000, the first
        // cluster gets 4096 bytes, the second 904, any later none.
        const size_t bytes = from < valid ? std::min<size_t>(cluster_bytes_, size_t(valid) - from) : 0;
        std::copy_n(content.begin() + std::ptrdiff_t(from), bytes, at(cluster_offset(clusters[i])));
    }
    return add_set(parent, name, 0x20, content.size(), valid, clusters, chained);
}

exfat_image_builder::file exfat_image_builder::add_file(directory& parent, const std::u16string& name,
                                                        const std::vector<uint8_t>& content)
{
    // Rounds up, so 5000 bytes at 4096 per cluster take 2 clusters; the file is stored unchained
    // with every byte valid.
    const size_t count = (content.size() + cluster_bytes_ - 1) / cluster_bytes_;
    return add_file(parent, name, content, allocate(count), false, content.size());
}

void exfat_image_builder::remove(const file& f)
{
    for (const uint64_t entry : f.entries)
        *at(entry) &= 0x7F;
    for (const uint32_t c : f.clusters) {
        set_in_use(c, false);
        if (f.chained)
            set_fat(c, 0);
    }
}

void exfat_image_builder::save() const
{
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
}

int exfat_image_builder::check() const
{
    // -n makes fsck only check; its exit status is returned.
    return test_support::run("fsck.exfat -n " + path_ + " >/dev/null 2>&1");
}
