// The partition search over arbitrary image bytes: it must not crash, hang,
// read outside its buffers, change the image, or report a boot sector that
// does not lie in a whole chunk of the image. Inputs need to pass 128 KiB to
// reach past the first read: run with -max_len=1048576.
#include "partition/partition_repair.h"
#include "platform/device_table.h"
#include "platform/memory_backend.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> image(data, data + size);
    auto disks = std::make_unique<platform::memory_backend>(
        std::vector<platform::memory_disk>{{"fuzz.img", image}});
    const platform::memory_backend& disk = *disks;
    platform::set_backend(std::move(disks));
    drive_item_s drive;
    drive.path = QStringLiteral("\\\\.\\PhysicalDrive0");
    drive.size = size;

    partition_repair_c worker;
    if (worker.scan(drive) != 0)
        return 0;

    const QList<partition_item_s> found = worker.found();
    uint64_t previous_end = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const partition_item_s& p = found[i];
        const bool inside = (p.start_sector + 1) * 512 <= size;
        const bool ordered = p.end_sector >= p.start_sector && (i == 0 || p.start_sector > previous_end);
        if (!inside || !ordered)
            std::abort();
        previous_end = p.end_sector;
    }
    if (worker.progress() != 1.0)
        std::abort();
    if (disk.bytes(0) != image)
        std::abort();
    return 0;
}
