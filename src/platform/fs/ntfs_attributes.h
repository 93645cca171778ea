// The attributes of an MFT file record, and the values read from them:
// $STANDARD_INFORMATION times, $FILE_NAME names and $ATTRIBUTE_LIST entries.
#pragma once

#include "platform/fs/ntfs_record.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum ntfs_attribute_type : uint32_t {
    ntfs_attr_standard_information = 0x10,
    ntfs_attr_attribute_list = 0x20,
    ntfs_attr_file_name = 0x30,
    ntfs_attr_volume_name = 0x60,
    ntfs_attr_data = 0x80,
};

enum ntfs_attribute_flag : uint16_t { ntfs_attr_compressed = 0x0001 };

struct ntfs_attribute {
    uint32_t type = 0;
    uint16_t flags = 0;
    uint16_t name_length = 0; // UTF-16 units; 0 for the unnamed stream
    bool non_resident = false;
    std::span<const uint8_t> value; // resident only
    // Non-resident only:
    uint64_t lowest_vcn = 0;
    uint8_t compression_unit = 0; // log2 of clusters per unit
    uint64_t data_size = 0;
    uint64_t initialized_size = 0;
    std::span<const uint8_t> run_list;
};

// Walks the attributes of a record in order; stops at the end marker or at
// the first attribute that does not lie wholly in the bytes in use.
class ntfs_attribute_cursor {
public:
    ntfs_attribute_cursor(std::span<const uint8_t> record, const ntfs_record_header& header);
    bool next(ntfs_attribute& out);

private:
    std::span<const uint8_t> used_;
    size_t offset_;
};

// The first unnamed attribute of `type` in a record.
std::optional<ntfs_attribute> find_ntfs_attribute(std::span<const uint8_t> record,
                                                  const ntfs_record_header& header, uint32_t type);

struct ntfs_times {
    uint64_t created = 0, modified = 0, mft_changed = 0, accessed = 0; // FILETIME: 100 ns since 1601
};
std::optional<ntfs_times> parse_ntfs_standard_information(std::span<const uint8_t> value);

enum ntfs_name_space : uint8_t {
    ntfs_names_posix = 0,
    ntfs_names_win32 = 1,
    ntfs_names_dos = 2,
    ntfs_names_win32_and_dos = 3,
};

enum : uint32_t { ntfs_name_of_directory = 0x10000000 }; // in ntfs_file_name::flags

struct ntfs_file_name {
    uint64_t parent = 0; // file reference
    ntfs_times times;
    uint32_t flags = 0;  // the file's attributes as the name last saw them
    uint8_t space = ntfs_names_posix;
    std::span<const uint8_t> name; // UTF-16LE, name_length units
};
std::optional<ntfs_file_name> parse_ntfs_file_name(std::span<const uint8_t> value);

// The UTF-16 units of a name's bytes.
std::u16string ntfs_name_units(std::span<const uint8_t> name);

// Which of two names to show: Win32 names over POSIX ones over DOS-only ones.
bool better_ntfs_name(const ntfs_file_name& candidate, const ntfs_file_name& current);

// Of each well-formed entry of an $ATTRIBUTE_LIST value, up to the first bad
// one: the file reference of the record that holds the attribute.
std::vector<uint64_t> parse_ntfs_attribute_list(std::span<const uint8_t> value);

// Seconds since 1970 UTC of a FILETIME.
int64_t ntfs_unix_seconds(uint64_t filetime);

} // namespace platform
