// NTFS file records wherever they lie on a volume: in an MFT a quick
// reformat left behind past its first records, or one whose boot sector is
// gone. Each gives its file's name, its folder's record number, its times,
// and where its data starts. Folders' index blocks too: each entry names a
// record and its folder, which names folders whose own records are gone.
#pragma once

#include "recovery/names/remnant_index.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace names {

class ntfs_remnants {
public:
    explicit ntfs_remnants(remnant_index& index) : index_(index) {}

    // Whole 512-byte sectors at byte `offset` of the volume, in the order of
    // the volume; a record that runs on past them is finished by the next
    // call when it follows on.
    void look(uint64_t offset, const uint8_t* data, size_t length);

private:
    // Takes the record or index block whose bytes are all in `record_`.
    void take_record();
    void take_index_block();

    remnant_index& index_;
    std::vector<uint8_t> record_; // a record begun, or whole
    size_t record_size_ = 0;      // what it takes whole
    uint64_t record_at_ = 0;      // its byte offset on the volume
};

} // namespace names
