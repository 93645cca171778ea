// Writing out the content of a file's unnamed $DATA.
#pragma once

#include "ntfs_volume.h"
#include "platform/fs/ntfs_data.h"

#include <cstdint>
#include <optional>

namespace ntscan {

class data_sink {
public:
    virtual ~data_sink() = default;
    virtual bool write(const uint8_t* bytes, size_t length) = 0;
    // `length` zero bytes; a file sink leaves a hole.
    virtual bool zeros(uint64_t length) = 0;
};

enum extract_error : int {
    error_no_record = -1,   // unreadable, not a base record
    error_no_data = -2,     // no unnamed $DATA
    error_unmapped = -3,    // part of the data has no clusters we know of
    error_read = -4,        // nothing of the data could be read from the volume
    error_corrupt = -5,     // a compressed unit does not decompress
    error_write = -6,       // the destination could not be written
};

// Base record `record` with the extension records its attribute list names
// and those the scan met for it (`met_extensions`), and its unnamed $DATA:
// 0, error_no_record or error_no_data. `data` points into `file`.
int load_data(const ntfs_volume& volume, uint64_t record, std::span<const uint64_t> met_extensions,
              loaded_file& file, std::optional<platform::ntfs_data>& data);

// Writes exactly data size bytes of the file's content to `out`: resident
// bytes, clusters, holes as zeros, compressed units decompressed. A stretch
// the volume cannot give is written as zeros and the rest still copied.
// 0, extract_damaged (ntscan.h) when zeros stand for what could not be read,
// or an extract_error; `layout` receives where the data lies (empty if resident).
int extract_file(const ntfs_volume& volume, uint64_t record, std::span<const uint64_t> met_extensions,
                 data_sink& out, platform::ntfs_data_layout& layout);

} // namespace ntscan
