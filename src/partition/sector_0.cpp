/*
 * Reads and rewrites sector 0 of a drive through unbuffered opens of its path. read_sector_0
 * copies one sector into an array. replace_sector_0 refuses disks without 512-byte sectors and
 * container images, reads the current sector, saves it as an MBR backup, lets `rewrite` change it
 * in place, writes it back and asks the system to update the disk's properties.
 */
#include "partition/sector_0.h"

#include "partition/boot_sector_checks.h"
#include "partition/mbr_backup.h"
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

} // namespace

bool has_512_byte_sectors(const drive_item_s& drive)
{
    return drive.geometry && drive.geometry->bytes_per_sector == sector_bytes;
}

bool is_read_only_image(const drive_item_s& drive)
{
    return !drive.container.isEmpty();
}

std::optional<sector_0_bytes> read_sector_0(const drive_item_s& drive)
{
    const std::unique_ptr<platform::device_bytes> disk = open_disk(drive, platform::device::generic_read);
    if (!disk)
        return std::nullopt;
    const platform::aligned_buffer buffer = platform::make_aligned_buffer(sector_bytes);
    std::optional<sector_0_bytes> sector;
    // A failed buffer or read leaves the result empty rather than half filled.
    if (buffer && disk->read(0, buffer.get(), sector_bytes)) {
        sector.emplace();
        std::copy_n(buffer.get(), sector_bytes, sector->begin());
    }
    return sector;
}

sector_0_write replace_sector_0(const drive_item_s& drive,
                                const std::function<void(uint8_t* sector)>& rewrite)
{
    sector_0_write result;
    if (!has_512_byte_sectors(drive) || is_read_only_image(drive))
        return result;
    const std::unique_ptr<platform::device_bytes> disk =
        open_disk(drive, platform::device::generic_read | platform::device::generic_write);
    if (!disk)
        return result;
    const platform::aligned_buffer sector = platform::make_aligned_buffer(sector_bytes);
    // Without a saved copy of the old sector 0 nothing is written.
    if (sector && disk->read(0, sector.get(), sector_bytes) &&
        !(result.backup_path = save_mbr_backup(drive.path, sector.get())).isEmpty()) {
        rewrite(sector.get());
        size_t written = 0;
        // A short write counts as a failure, and then no reread is asked for.
        result.written = disk->write(0, sector.get(), sector_bytes, written) && written == sector_bytes;
        if (result.written)
            result.reread = platform::device::update_properties(disk_path(drive));
    }
    return result;
}
