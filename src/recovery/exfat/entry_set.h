// One file's entry set in an exFAT directory: its File entry, its Stream
// Extension entry and its File Name entries, live or deleted.
#pragma once

#include "recovery/exfat/upcase_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace exfat {

constexpr size_t entry_bytes = 32;

enum entry_type : uint8_t {
    type_end = 0x00,
    type_in_use = 0x80, // clear in every entry of a deleted set
    type_bitmap = 0x81,
    type_upcase = 0x82,
    type_file = 0x85,
    type_stream = 0xC0,
    type_name = 0xC1,
};

// A timestamp as the File entry keeps it, with its 10 ms steps and its
// offset from UTC.
struct timestamp {
    uint32_t packed = 0;
    uint8_t ten_ms = 0;
    uint8_t utc_offset = 0; // bit 7: the offset below is valid; 15-minute steps

    // Seconds since 1970-01-01 UTC; a time without a valid offset is local
    // time; 0 when it names no date.
    int64_t seconds() const;
};

struct entry_set {
    bool deleted = false;
    bool checksum_ok = false;
    uint16_t attributes = 0; // 0x10 directory
    timestamp created;
    timestamp modified;
    timestamp accessed;
    bool no_fat_chain = false; // its clusters are one run, not in the FAT
    uint32_t first_cluster = 0;
    uint64_t valid_length = 0; // bytes written; beyond them up to length, zeros
    uint64_t length = 0;
    std::u16string name;
};

constexpr uint16_t attribute_directory = 0x10;

// The checksum of a set's `count` entries as they were while it was in use:
// a deletion clears the in-use bits and nothing else.
uint16_t set_checksum(const uint8_t* entries, size_t count);

// The set whose File entry (live or deleted) begins `entries`, of which
// `available` follow in the directory: the number of entries it spans, with
// `out` filled in, or 0 when they make no set. A set whose checksum fails is
// kept when its stream entry is sound, as far as the set itself can tell:
// its sizes agree, and its name entries hash to the name hash it keeps.
size_t parse_entry_set(const uint8_t* entries, size_t available, const upcase_table& upcase, entry_set& out);

} // namespace exfat
