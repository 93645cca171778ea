#include "platform/fs/probe.h"

#include "platform/fs/linux_probes.h"
#include "platform/fs/probe_reading.h"

#include <array>

namespace platform::detail {

namespace {

struct probe_row {
    const char* name; // what fs_info names the file system (FAT32 and ext2-4 name themselves)
    bool boot_sector; // its first sector ends in 55 AA
    file_system_probe probe;
};

// Each carries a signature of its own but FAT, which comes last.
constexpr std::array<probe_row, 9> file_systems{{
    {"NTFS", true, probe_ntfs},
    {"exFAT", true, probe_exfat},
    {"ext4", false, probe_ext},
    {"btrfs", false, probe_btrfs},
    {"XFS", false, probe_xfs},
    {"swap", false, probe_swap},
    {"LVM2", false, probe_lvm2},
    {"LUKS", false, probe_luks},
    {"FAT", true, probe_fat},
}};

} // namespace

bool probe_file_system(byte_source& volume, fs_info& info)
{
    const volume_reader vol(volume);
    uint8_t bs[512];
    if (vol.read(0, bs, sizeof bs)) {
        const bool boot_sector = bs[510] == 0x55 && bs[511] == 0xAA;
        for (const probe_row& row : file_systems) {
            if (row.boot_sector && !boot_sector)
                continue;
            info = fs_info{};
            info.file_system = row.name;
            if (row.probe(vol, bs, info))
                return true;
        }
    }
    // A volume whose first sector is damaged is still NTFS when its backup
    // boot sector, the volume's last sector, says so.
    const uint64_t sector = volume.sector_size();
    if (vol.volume_bytes() >= 2 * sector && vol.read(vol.volume_bytes() - sector, bs, sizeof bs)) {
        info = fs_info{};
        info.file_system = "NTFS";
        if (probe_ntfs(vol, bs, info))
            return true;
    }
    info = fs_info{};
    return false;
}

bool free_runs(byte_source& volume, std::vector<byte_run>& runs)
{
    const volume_reader vol(volume);
    uint8_t bs[512];
    runs.clear();
    if (!vol.read(0, bs, sizeof bs) || bs[510] != 0x55 || bs[511] != 0xAA)
        return false;
    for (const auto read_runs : {ntfs_free_runs, fat_free_runs}) {
        runs.clear();
        if (read_runs(vol, bs, runs))
            return true;
    }
    runs.clear();
    return false;
}

} // namespace platform::detail
