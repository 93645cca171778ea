/*
 * Builds the raw sectors and image files that the partition tests search. Boot sectors start from
 * a zeroed 512-byte sector ending in 55 AA, with their total-sectors fields set little-endian.
 * make_image places such sectors into a sparse file, and make_fat32 and unpack_windows_sample fill
 * an image with real volumes through outside tools. only_disk lists a single image so a test gets
 * the drive record that enumerate_drives builds. The le32, put_be and PrintTo helpers read fields,
 * write fields and print records for failed comparisons.
 */
#include "disk_fixtures.h"

#include "test_support.h"

#include <cstring>
#include <fstream>

namespace {

// Stores the low `length` bytes of value, least significant first: value 0x1234 with length 2
// stores 34 then 12. `at` must hold offset + length bytes.
void put_le(bytes& at, size_t offset, uint64_t value, int length)
{
    for (int i = 0; i < length; ++i)
        at[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

bytes signature_sector()
{
    bytes s(sector, 0);
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

bytes ntfs_boot_sector(uint64_t total_sectors_field)
{
    bytes s = signature_sector();
    s[0] = 0xEB, s[1] = 0x52, s[2] = 0x90;
    std::memcpy(s.data() + 3, "NTFS    ", 8);
    // Offset 0x28 takes the 64-bit total-sectors field, so a test can make it agree or disagree
    // with the volume's real extent.
    put_le(s, 0x28, total_sectors_field, 8);
    return s;
}

bytes fat32_boot_sector(const char* oem, uint32_t total_sectors)
{
    bytes s = signature_sector();
    s[0] = 0xEB, s[1] = 0x58, s[2] = 0x90;
    // At most 8 OEM characters are copied, with no terminator, so a shorter name leaves zeros
    // rather than spaces after it.
    std::memcpy(s.data() + 3, oem, std::min<size_t>(8, std::strlen(oem)));
    // Offset 0x20 takes the 32-bit total-sectors field.
    put_le(s, 0x20, total_sectors, 4);
    return s;
}

void make_image(const std::string& path, uint64_t sectors, const std::vector<placed_sector>& placed)
{
    // The file gets its full size first, and each placed sector then lands at number × 512 bytes.
    test_support::make_sparse_file(path, sectors * sector);
    for (const placed_sector& p : placed)
        test_support::write_bytes(path, p.number * sector, p.content);
}

drive_item_s image_drive(int n, uint64_t size)
{
    auto geometry = std::make_shared<platform::disk_geometry>();
    geometry->tracks_per_cylinder = 255;
    geometry->sectors_per_track = 63;
    geometry->bytes_per_sector = 512;
    // One cylinder is 255 × 63 × 512 = 8225280 bytes, and the division rounds down, so an 8 GiB
    // image gets 1044 cylinders.
    geometry->cylinders = int64_t(size / (255 * 63 * 512));
    return drive_item_s{QStringLiteral("\\\\.\\PhysicalDrive%1").arg(n), size, geometry, {}, {}};
}

drive_item_s only_disk(const std::string& path)
{
    test_support::use_disks({path});
    enumerate_drives();
    // Returns the second listed drive, or an empty record when the list has fewer than two.
    return drive_list().size() > 1 ? drive_list()[1] : drive_item_s{};
}

void PrintTo(const partition_item_s& p, std::ostream* out)
{
    *out << "{" << p.file_system.toStdString() << ", " << p.type << ", " << p.start_sector << ", "
         << p.end_sector << "}";
}

void PrintTo(const table_entry& e, std::ostream* out)
{
    *out << "{" << e.number << ", 0x" << std::hex << int(e.type) << std::dec << ", " << e.type_guid.toStdString()
         << ", " << e.start << ", " << e.sectors << "}";
}

void write_file(const std::string& path, const bytes& content)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
}

uint32_t le32(const bytes& b, size_t at)
{
    // Needs four bytes starting at `at`, read least significant first.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

uint64_t make_fat32(const std::string& image, uint64_t first)
{
    const uint64_t requested = 69632; // 34 MiB: enough clusters for FAT32 at one sector each
    const std::string at = std::to_string(first);
    // mkfs.fat takes its size in 1 KiB blocks, so 69632 sectors are passed as 34816; --offset puts
    // the volume at sector `first` and -h records it as hidden sectors. A nonzero exit returns 0.
    if (test_support::run("mkfs.fat -F 32 -S 512 -s 1 --offset=" + at + " -h " + at + " '" + image +
                          "' " + std::to_string(requested / 2) + " >/dev/null 2>&1") != 0)
        return 0;
    // mkfs.fat writes the OEM name "mkfs.fat"; the search looks for Windows' "MSWIN4.1".
    const bytes oem = {'M', 'S', 'W', 'I', 'N', '4', '.', '1'};
    // The OEM field starts at byte 3 of both the boot sector and its backup six sectors on.
    for (uint64_t copy : {first, first + 6})
        test_support::write_bytes(image, copy * sector + 3, oem);
    // The size returned is the 32-bit total-sectors field that mkfs.fat wrote at 0x20.
    return le32(test_support::read_bytes(image, first * sector, sector), 0x20);
}

std::optional<partition_item_s> unpack_windows_sample(const std::string& image)
{
    const std::string from = std::string(ZORVANE_TEST_DATA) + "/ntfs-lastaccess.raw.gz";
    // conv=sparse leaves runs of zeros as holes; a failed pipeline gives no result.
    if (test_support::run("gzip -dc '" + from + "' | dd of='" + image + "' bs=64K conv=sparse status=none") != 0)
        return std::nullopt;
    const bytes windows_mbr = test_support::read_bytes(image, 0, sector);
    // Slot 0 of the table begins at 446, with its first sector at +8 and its count at +12, so the
    // end is start + count − 1.
    const uint64_t start = le32(windows_mbr, 446 + 8);
    return partition_item_s{QStringLiteral("NTFS"), 7, start, start + le32(windows_mbr, 446 + 12) - 1};
}

void put_be(bytes& b, size_t at, uint64_t value, int width)
{
    // Writes most significant byte first: value 2 with width 2 gives 00 02.
    for (int i = 0; i < width; ++i)
        b[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
}
