// One entry set kept by the exFAT engine, keyed by where its File entry lies.
#pragma once

#include "recovery/entry_traits.h"

#include <QList>

#include <cstdint>

struct exfat_entry_s {
    uint64_t position = 0;        // hash key: bytes from the volume's start; 0 only for the root
    uint64_t parent_position = 0; // of the directory it was read in; 0 for the root directory
    uint32_t first_cluster = 0;
    bool no_fat_chain = false;
    uint64_t size = 0;         // data length
    uint64_t valid_size = 0;   // bytes written; zeros follow up to size
    int64_t modified = 0;      // seconds since 1970-01-01 UTC
    int64_t created = 0;
    int64_t accessed = 0;
    uint8_t attributes = 0;    // the file's attributes; 0x10 directory, 0x40 deleted as in fat_entry_s
    uint8_t in_deleted_dir = 0;
    bool overwritten = false;  // a deleted entry whose first cluster is in use again
    char16_t name[256] = {};   // zero-terminated
    uint8_t has_files = 0;
    QList<exfat_entry_s*> children; // into the engine's own hash
};

constexpr uint8_t exfat_attribute_directory = 0x10;
constexpr uint8_t exfat_attribute_deleted = 0x40;

template <>
struct entry_traits<exfat_entry_s> {
    using key_type = uint64_t;
    static constexpr key_type root_key = 0;

    static key_type key(const exfat_entry_s& e) { return e.position; }
    static key_type parent(const exfat_entry_s& e) { return e.parent_position; }
    static bool linked(const exfat_entry_s& e) { return e.position != 0; }
    static bool is_file(const exfat_entry_s& e) { return !(e.attributes & exfat_attribute_directory); }
    static bool is_top_level(const exfat_entry_s& e) { return e.parent_position == 0; }
    static bool shown_folder(const exfat_entry_s& e)
    {
        return (e.attributes & exfat_attribute_directory) && e.has_files && e.position != 0;
    }
    static bool shown_file(const exfat_entry_s& e) { return !(e.attributes & exfat_attribute_directory); }
};
