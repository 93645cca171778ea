/*
 * Builds, once per process, the disk images the recovery page tests use, and finds their volumes.
 * made_recovery_disks builds them on the first call only when every program named by
 * missing_recovery_tool is installed; otherwise it returns null. make_disks runs the demo script,
 * saves a generated PNG, and builds three FAT16 sticks with mtools and a sparse spread disk. It
 * then registers all five images as disks and looks up each volume by image path and number. A
 * failing script, file write or stick build makes it return null.
 */
#include "recovery_disks.h"

#include "test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

// A 96x64 blue PNG with a yellow rectangle. The bytes are stored on recovery_disks, saved as
// picture.png and written into the spread disk.
QByteArray make_picture()
{
    QImage image(96, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30, 90, 200));
    painter.fillRect(10, 10, 40, 30, QColor(250, 200, 20));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 16 MiB FAT16 image without a partition table; `commands` run mtools on it (::).
bool make_stick(const std::string& image, const std::string& commands)
{
    test_support::make_sparse_file(image, 16 << 20);
    // The && keeps mtools from running on an image that mkfs.fat did not format.
    return test_support::run("mkfs.fat -F 16 '" + image + "' >/dev/null") == 0 &&
           test_support::run("export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 IMG='" + image + "'; " +
                             commands) == 0;
}

// A disk with one partition of 2 GiB, sparse, holding no file system: a
// deep scan reports findings long before its end, so that it can be seen
// counting them.
void make_spread_disk(const std::string& image, const QByteArray& picture)
{
    // 4194304 sectors of 512 bytes make 2 GiB. The file ends right after the partition, at (2048 +
    // 4194304) * 512 bytes.
    constexpr uint32_t start = 2048, sectors = 4194304;
    constexpr uint64_t every = 64ull << 20;
    test_support::make_sparse_file(image, uint64_t(start + sectors) * 512);
    test_support::write_bytes(image, 0, test_support::mbr_sector({{0, 0xda, start, sectors}}));
    const std::vector<uint8_t> bytes(picture.begin(), picture.end());
    // Writing a copy every 64 MiB gives 2 GiB / 64 MiB = 32 copies, the first at the partition's
    // first byte. Everything between them stays sparse.
    for (uint64_t at = 0; at < uint64_t(sectors) * 512; at += every)
        test_support::write_bytes(image, uint64_t(start) * 512 + at, bytes);
}

volume_item_s volume_at(const std::string& image, int number)
{
    // Volume mount paths here take the form image#number. A number with no match yields a default
    // volume_item_s.
    const QString mount = QString::fromStdString(image) + '#' + QString::number(number);
    for (const volume_item_s& volume : volume_list())
        if (volume.mount_path == mount)
            return volume;
    return {};
}

std::unique_ptr<recovery_disks> make_disks()
{
    auto disks = std::make_unique<recovery_disks>();
    // Static, so the images stay on disk for as long as the returned pointer is used.
    static test_support::scratch_dir folder;
    disks->scratch = folder.path().string();
    disks->demo_image = folder.file("demo.img");
    const std::string script = std::string(ZORVANE_DEMO_TOOLS) + "/make_recovery_volumes.sh";
    if (test_support::run("'" + script + "' '" + disks->demo_image + "' '" +
                          std::string(ZORVANE_TEST_DATA) + "/ntfs-lastaccess.raw.gz'") != 0)
        return nullptr;
    // Byte offset of sector 2048 + 131072 = 135168, which is 69206016.
    disks->ntfs_start = (2048 + 131072) * 512ull;

    disks->picture = make_picture();
    const std::string picture = folder.file("picture.png");
    QFile picture_file(QString::fromStdString(picture));
    if (!picture_file.open(QIODevice::WriteOnly) || picture_file.write(disks->picture) < 0)
        return nullptr;
    picture_file.close();
    const std::string clean = folder.file("clean.img");
    const std::string sized = folder.file("sized.img");
    if (!make_stick(clean, "mmd -i \"$IMG\" ::/Pictures && mcopy -i \"$IMG\" '" + picture +
                               "' ::/Pictures/picture.png"))
        return nullptr;
    // exact.bin is 5242880 bytes (5 MiB) and over.bin is one byte more. Both are copied and then
    // deleted, so the stick holds deleted files at that size and just past it.
    const std::string exact = folder.file("exact.bin"), over = folder.file("over.bin");
    test_support::run("head -c 5242880 /dev/urandom >'" + exact + "'");
    test_support::run("head -c 5242881 /dev/urandom >'" + over + "'");
    if (!make_stick(sized, "mmd -i \"$IMG\" ::/Big && mcopy -i \"$IMG\" '" + exact + "' '" + over +
                               "' ::/Big/ && mdel -i \"$IMG\" ::/Big/exact.bin ::/Big/over.bin"))
        return nullptr;

    const std::string empty = folder.file("empty.img");
    if (!make_stick(empty, "true"))
        return nullptr;

    const std::string spread = folder.file("spread.img");
    make_spread_disk(spread, disks->picture);

    // enumerate_volumes must run after use_disks, so that volume_list lists these five images.
    test_support::use_disks({disks->demo_image, clean, sized, spread, empty});
    enumerate_volumes();
    disks->fat = volume_at(disks->demo_image, 1);
    disks->ntfs = volume_at(disks->demo_image, 2);
    disks->unformatted = volume_at(disks->demo_image, 3);
    disks->clean = volume_at(clean, 1);
    disks->sized = volume_at(sized, 1);
    disks->spread = volume_at(spread, 1);
    disks->empty = volume_at(empty, 1);
    return disks;
}

} // namespace

std::string missing_recovery_tool()
{
    return test_support::missing_program({"mkfs.fat", "mcopy", "mdel", "sfdisk", "convert", "python3", "gzip"});
}

const recovery_disks* made_recovery_disks()
{
    // A function-local static, so it is built on the first call only. It stays null for the whole
    // run if a program is missing or building failed.
    static const std::unique_ptr<recovery_disks> disks = missing_recovery_tool().empty() ? make_disks() : nullptr;
    return disks.get();
}
