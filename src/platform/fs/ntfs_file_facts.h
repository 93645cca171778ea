// What one MFT file record says of its file, read from the record alone
// (one found anywhere on a disk): its number and state, its name and folder,
// its times and where its data starts.
#pragma once

#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_runs.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

struct ntfs_file_facts {
    std::optional<uint32_t> number; // kept in the record since NTFS 3.1
    bool in_use = false;
    bool directory = false;

    struct name_facts {
        std::u16string name;
        uint8_t space = ntfs_names_posix;
        uint64_t parent = 0; // record number
    };
    std::optional<name_facts> name; // the best $FILE_NAME: Win32 over POSIX over DOS

    ntfs_times times; // of $STANDARD_INFORMATION, else of the name

    struct data_facts {
        bool resident = false;
        uint64_t size = 0;                   // bytes of the stream, or of the resident value
        int64_t first_lcn = ntfs_sparse_run; // non-resident: the first run's cluster, unless a hole
    };
    std::optional<data_facts> data; // the unnamed $DATA, when this record holds its start
};

// The facts of a record whose fixups are undone; nothing when it is no
// "FILE" record or its header points outside it.
std::optional<ntfs_file_facts> read_ntfs_file_facts(std::span<const uint8_t> record);

} // namespace platform
