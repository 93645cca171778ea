// One file record of arbitrary bytes: header, fixups, attribute walk, the
// entry it makes, its $DATA layout and its attribute list.
#include "libntscan/mft_scan.h"
#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_data.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t record_size = size > 1024 ? 4096 : 1024;
    std::vector<uint8_t> record(record_size);
    std::copy(data, data + std::min(size, record_size), record.begin());
    auto header = platform::open_ntfs_record(record);
    if (!header) return 0;
    platform::ntfs_opened_record r{7, record, *header};
    ntscan::ntfs_entry_s entry{};
    uint64_t parent = 0;
    if (ntscan::describe_file(std::span(&r, 1), entry, parent)) ntscan::parent_matches(ntscan::parent_state_of(header), uint16_t(parent >> 48));
    platform::find_ntfs_data(std::span(&r, 1), 1u << 20);
    if (auto list = platform::find_ntfs_attribute(r.bytes, r.header, platform::ntfs_attr_attribute_list))
        platform::parse_ntfs_attribute_list(list->value);
    return 0;
}
