/*
 * Reads a drive's current tables and replaces runs of its sectors, saving what they held first.
 * read_disk_tables gives the current table and the disk's shape in its own logical sectors.
 * replace_sectors refuses container images and empty run lists, reads every run's old bytes into
 * one table_backup and saves it, then writes the runs in order and asks the system to update the
 * disk's properties once all are written.
 */
#include "partition/sector_writes.h"

#include "partition/table_backup.h"
#include "platform/aligned_buffer.h"
#include "platform/open_bytes.h"

#include <algorithm>

namespace {

std::string disk_path(const drive_item_s& drive)
{
    return drive.path.toLocal8Bit().toStdString();
}

std::unique_ptr<platform::device_bytes> open_disk(const drive_item_s& drive, unsigned access)
{
    return platform::open_bytes(disk_path(drive), access, platform::device::no_buffering).bytes;
}

// What the disk holds at each run, in the backup's form; none when a run
// cannot be read whole.
std::optional<table_backup> old_content(platform::device_bytes& disk, const drive_item_s& drive,
                                        const std::vector<platform::sector_run>& runs)
{
    // The backup carries the disk's name, byte size and logical sector size with the runs.
    table_backup backup{backup_disk_name(drive.path), disk.size(), disk.sector_size(), {}};
    for (const platform::sector_run& run : runs) {
        const platform::aligned_buffer buffer = platform::make_aligned_buffer(run.bytes.size());
        // Runs count in the disk's logical sectors: sector 2048 at 4096 bytes is offset 8388608.
        const uint64_t offset = run.first_sector * backup.sector_size;
        // The overflow test comes before the read, so a run whose offset wraps never reaches the
        // disk.
        if (!buffer || run.first_sector > UINT64_MAX / backup.sector_size ||
            !disk.read(offset, buffer.get(), run.bytes.size()))
            return std::nullopt;
        // Copied out of the aligned buffer, which is freed at the end of each run.
        backup.runs.push_back({run.first_sector, std::vector<uint8_t>(buffer.get(), buffer.get() + run.bytes.size())});
    }
    return backup;
}

bool write_run(platform::device_bytes& disk, const platform::sector_run& run, uint32_t sector_size)
{
    const platform::aligned_buffer buffer = platform::make_aligned_buffer(run.bytes.size());
    if (!buffer)
        return false;
    std::copy(run.bytes.begin(), run.bytes.end(), buffer.get());
    size_t written = 0;
    // Only a write of every byte of the run counts as done.
    return disk.write(run.first_sector * sector_size, buffer.get(), run.bytes.size(), written) &&
           written == run.bytes.size();
}

} // namespace

bool is_read_only_image(const drive_item_s& drive)
{
    return !drive.container.isEmpty();
}

std::optional<disk_tables> read_disk_tables(const drive_item_s& drive)
{
    const std::unique_ptr<platform::device_bytes> disk = open_disk(drive, platform::device::generic_read);
    if (!disk)
        return std::nullopt;
    std::optional<current_table> current = read_current_table(*disk);
    if (!current)
        return std::nullopt;
    const uint32_t sector_size = disk->sector_size();
    const platform::disk_geometry geometry = drive.geometry ? *drive.geometry : platform::disk_geometry{};
    // The sector count drops any partial trailing sector; a drive without geometry gets a default
    // one.
    return disk_tables{{disk->size() / sector_size, sector_size, geometry}, std::move(*current)};
}

sectors_write replace_sectors(const drive_item_s& drive, const std::vector<platform::sector_run>& runs)
{
    sectors_write result;
    if (is_read_only_image(drive) || runs.empty())
        return result;
    const std::unique_ptr<platform::device_bytes> disk =
        open_disk(drive, platform::device::generic_read | platform::device::generic_write);
    if (!disk)
        return result;
    // Without a saved copy of what is there nothing is written.
    const std::optional<table_backup> old = old_content(*disk, drive, runs);
    if (!old || (result.backup_path = save_table_backup(*old)).isEmpty())
        return result;
    const uint32_t sector_size = disk->sector_size();
    // The runs and sector size are recorded even when writing fails.
    result.runs = runs;
    result.sector_size = sector_size;
    // all_of stops at the first failing run, so later runs are not written while earlier ones may
    // already be on the disk.
    result.written = std::all_of(runs.begin(), runs.end(),
                                 [&](const platform::sector_run& run) { return write_run(*disk, run, sector_size); });
    if (result.written)
        result.reread = platform::device::update_properties(disk_path(drive));
    return result;
}
