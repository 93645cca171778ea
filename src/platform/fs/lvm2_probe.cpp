#include "platform/fs/linux_probes.h"

#include "platform/bytes/little_endian.h"

#include <cstring>

namespace platform::detail {

bool probe_lvm2(const volume_reader& volume, const uint8_t*, fs_info& info)
{
    // The label lies in one of the first four 512-byte sectors; its header
    // says where the physical volume's header follows, which holds the size.
    for (uint64_t sector = 0; sector < 4; ++sector) {
        uint8_t label[512];
        if (!volume.read(sector * 512, label, sizeof label) || std::memcmp(label, "LABELONE", 8) != 0 ||
            le64(label + 8) != sector || std::memcmp(label + 24, "LVM2 001", 8) != 0)
            continue;
        const uint32_t header_offset = le32(label + 20);
        if (header_offset < 32 || header_offset > sizeof label - 40)
            return false;
        info.total_bytes = le64(label + header_offset + 32);
        return true;
    }
    return false;
}

} // namespace platform::detail
