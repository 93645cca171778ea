#include "platform/fs/linux_probes.h"

#include "platform/bytes/big_endian.h"

#include <cstring>

namespace platform::detail {

bool probe_luks(const volume_reader& volume, const uint8_t* boot_sector, fs_info& info)
{
    const uint8_t* header = boot_sector;
    static const uint8_t magic[6] = {'L', 'U', 'K', 'S', 0xBA, 0xBE};
    const uint16_t version = be16(header + 6);
    if (std::memcmp(header, magic, sizeof magic) != 0 || (version != 1 && version != 2))
        return false;
    // Only the second version has a label; the container fills the volume.
    if (version == 2)
        info.label = fixed_text(header + 24, 48);
    info.total_bytes = volume.volume_bytes();
    return true;
}

} // namespace platform::detail
