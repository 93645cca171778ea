#include "partition/sector_0.h"

#include "partition/boot_sector_checks.h"
#include "partition/mbr_backup.h"
#include "platform/aligned_buffer.h"

#include <algorithm>

namespace {

using platform::device::handle;

handle* open_disk(const drive_item_s& drive, unsigned access)
{
    return platform::device::open(drive.path.toLocal8Bit().toStdString(), access,
                                  platform::device::no_buffering);
}

bool read_at_0(handle* disk, uint8_t* sector)
{
    uint32_t got = 0;
    return platform::device::seek(disk, 0) &&
           platform::device::read(disk, sector, sector_bytes, &got) && got == sector_bytes;
}

bool write_at_0(handle* disk, const uint8_t* sector)
{
    uint32_t written = 0;
    return platform::device::seek(disk, 0) &&
           platform::device::write(disk, sector, sector_bytes, &written) &&
           written == sector_bytes;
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
    handle* disk = open_disk(drive, platform::device::generic_read);
    if (!disk)
        return std::nullopt;
    const platform::aligned_buffer buffer = platform::make_aligned_buffer(sector_bytes);
    std::optional<sector_0_bytes> sector;
    if (buffer && read_at_0(disk, buffer.get())) {
        sector.emplace();
        std::copy_n(buffer.get(), sector_bytes, sector->begin());
    }
    platform::device::close(disk);
    return sector;
}

sector_0_write replace_sector_0(const drive_item_s& drive,
                                const std::function<void(uint8_t* sector)>& rewrite)
{
    sector_0_write result;
    if (!has_512_byte_sectors(drive) || is_read_only_image(drive))
        return result;
    handle* disk = open_disk(drive, platform::device::generic_read | platform::device::generic_write);
    if (!disk)
        return result;
    const platform::aligned_buffer sector = platform::make_aligned_buffer(sector_bytes);
    // Without a saved copy of the old sector 0 nothing is written.
    if (sector && read_at_0(disk, sector.get()) &&
        !(result.backup_path = save_mbr_backup(drive.path, sector.get())).isEmpty()) {
        rewrite(sector.get());
        result.written = write_at_0(disk, sector.get());
        if (result.written)
            result.reread = platform::device::update_properties(disk);
    }
    platform::device::close(disk);
    return result;
}
