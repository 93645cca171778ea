// exFAT volumes made by mkfs.exfat and filled here entry set by entry set,
// bitmap and FAT written directly; deletions done as exFAT does them.
#pragma once

#include "recovery/exfat/upcase_table.h"

#include <cstdint>
#include <string>
#include <vector>

class exfat_image_builder {
public:
    // A directory that sets are added to, and a file or folder added.
    struct directory {
        std::vector<uint32_t> clusters;
        size_t used = 0; // entries taken
    };
    struct file {
        uint64_t position = 0; // of its File entry, from the volume's start
        std::vector<uint64_t> entries; // where each entry of its set lies
        std::vector<uint32_t> clusters;
        bool chained = false;
    };

    // mkfs.exfat over a new image of `bytes` at `path` with clusters of
    // `cluster_bytes`; false (with nothing built) when it fails.
    bool format(const std::string& path, uint64_t bytes, uint32_t cluster_bytes);

    directory root();
    // A folder of `clusters` contiguous clusters.
    file add_folder(directory& parent, const std::u16string& name, directory& made, size_t clusters = 1);
    // A file whose content fills `clusters` (taken in the order given) up to
    // `valid` bytes of `content.size()`; chained in the FAT, or one run
    // without a chain when the clusters follow one another and `chained` is false.
    file add_file(directory& parent, const std::u16string& name, const std::vector<uint8_t>& content,
                  const std::vector<uint32_t>& clusters, bool chained, uint64_t valid);
    file add_file(directory& parent, const std::u16string& name, const std::vector<uint8_t>& content);
    // The next `count` free clusters, in order, marked in use.
    std::vector<uint32_t> allocate(size_t count);
    // As exFAT deletes: the in-use bits of the set cleared, its clusters freed
    // in the bitmap, and its FAT chain zeroed when it had one.
    void remove(const file& f);

    uint8_t* at(uint64_t position) { return &bytes_[size_t(position)]; }
    uint32_t cluster_bytes() const { return cluster_bytes_; }
    uint64_t cluster_offset(uint32_t c) const { return heap_offset_ + uint64_t(c - 2) * cluster_bytes_; }
    void set_fat(uint32_t cluster, uint32_t value);
    void save() const;
    // fsck.exfat -n on the saved image: 0 when it finds the volume sound.
    int check() const;

private:
    void set_in_use(uint32_t cluster, bool used);
    bool in_use(uint32_t cluster) const;
    file add_set(directory& parent, const std::u16string& name, uint16_t attributes, uint64_t length,
                 uint64_t valid, const std::vector<uint32_t>& clusters, bool chained);

    std::string path_;
    std::vector<uint8_t> bytes_;
    uint32_t cluster_bytes_ = 0;
    uint64_t fat_offset_ = 0;
    uint64_t heap_offset_ = 0;
    uint32_t cluster_count_ = 0;
    uint32_t root_cluster_ = 0;
    uint64_t bitmap_offset_ = 0;
    exfat::upcase_table upcase_;
};
