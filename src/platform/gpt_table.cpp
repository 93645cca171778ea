/*
 * Reads, lays out and serializes GUID partition tables. read_gpt picks the primary header at
 * sector 1 or the backup at the disk's last sector, and read_header checks it and decodes its
 * entry array into a gpt_table. standard_gpt places an empty table of 128 × 128-byte entries on a
 * disk of a given size. encode_gpt turns a table into two sector runs, each holding a header and
 * the entry array with their CRC-32s, using the same field offsets read_header decodes.
 */
#include "platform/gpt_table.h"

#include "platform/bytes/crc32.h"
#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The size of the defined header fields; read_header accepts larger headers up to one sector.
constexpr uint32_t min_header_size = 92;
constexpr uint32_t min_entry_size = 128;
// Far more than any tool makes (128 entries of 128 bytes), and bounded so
// that a forged count cannot ask for gigabytes.
constexpr uint64_t max_entry_bytes = 4u << 20;
constexpr uint32_t standard_entry_count = 128;
constexpr uint32_t standard_entry_size = 128;
// 36 UTF-16 units are 72 bytes, which fill a 128-byte entry from offset 56.
constexpr size_t name_units = 36;

guid guid_at(const uint8_t* p)
{
    guid g;
    // Bytes are copied as stored, with no byte-order change.
    std::memcpy(g.bytes.data(), p, g.bytes.size());
    return g;
}

std::u16string name_at(const uint8_t* p, size_t units)
{
    std::u16string name;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = char16_t(le16(p + 2 * i));
        if (unit == 0)
            break;
        name += unit;
    }
    return name;
}

// The header at `lba` if it is one: signature, size, its own sector and CRC.
std::optional<gpt_table> read_header(byte_source& disk, uint64_t lba)
{
    const uint32_t sector_size = disk.sector_size();
    std::vector<uint8_t> header(sector_size);
    // Rejects an LBA whose byte offset would overflow.
    if (lba > UINT64_MAX / sector_size || !disk.read(lba * sector_size, header.data(), sector_size) ||
        std::memcmp(header.data(), "EFI PART", 8) != 0)
        return std::nullopt;
    const uint32_t header_size = le32(header.data() + 12);
    // The header's own-LBA field must name the sector it was read from.
    if (header_size < min_header_size || header_size > sector_size || le64(header.data() + 24) != lba)
        return std::nullopt;
    const uint32_t stored_crc = le32(header.data() + 16);
    // The CRC covers the header with its CRC field zeroed; only this local copy is changed.
    put_le32(header.data() + 16, 0);
    if (crc32(header.data(), header_size) != stored_crc)
        return std::nullopt;
    gpt_table table;
    table.header_sector = lba;
    table.backup_sector = le64(header.data() + 32);
    table.first_usable = le64(header.data() + 40);
    table.last_usable = le64(header.data() + 48);
    table.disk = guid_at(header.data() + 56);
    table.entries_sector = le64(header.data() + 72);
    table.entry_count = le32(header.data() + 80);
    table.entry_size = le32(header.data() + 84);
    const uint64_t entry_bytes = uint64_t(table.entry_count) * table.entry_size;
    // Entry size must be at least 128 and a multiple of 8; the standard 128 × 128 array is 16 KiB,
    // far under max_entry_bytes.
    if (table.entry_size < min_entry_size || table.entry_size % 8 != 0 || entry_bytes > max_entry_bytes ||
        table.entries_sector > UINT64_MAX / sector_size)
        return std::nullopt;
    std::vector<uint8_t> entries(entry_bytes);
    if (!disk.read(table.entries_sector * sector_size, entries.data(), entries.size()) ||
        crc32(entries.data(), entries.size()) != le32(header.data() + 88))
        return std::nullopt;
    for (uint32_t i = 0; i < table.entry_count; ++i) {
        const uint8_t* e = entries.data() + size_t(i) * table.entry_size;
        gpt_partition p;
        p.type = guid_at(e);
        // An all-zero type marks an unused entry; numbers still follow the index, so gaps remain.
        if (p.type.is_zero())
            continue;
        p.number = i + 1;
        p.id = guid_at(e + 16);
        p.first_sector = le64(e + 32);
        p.last_sector = le64(e + 40);
        p.attributes = le64(e + 48);
        // The name may not run past the entry, whatever its size.
        p.name = name_at(e + 56, std::min<size_t>(name_units, (table.entry_size - 56) / 2));
        table.partitions.push_back(std::move(p));
    }
    return table;
}

uint64_t sectors_of(uint64_t bytes, uint32_t sector_size)
{
    // Rounds up: 16,384 bytes on 4096-byte sectors take 4.
    return (bytes + sector_size - 1) / sector_size;
}

std::vector<uint8_t> encode_entries(const gpt_table& table)
{
    // Zero-filled, so slots without a partition have a zero type and names under 36 units end in a
    // NUL.
    std::vector<uint8_t> entries(size_t(table.entry_count) * table.entry_size, 0);
    for (const gpt_partition& p : table.partitions) {
        // A number outside 1..entry_count has no slot and is dropped.
        if (p.number == 0 || p.number > table.entry_count)
            continue;
        uint8_t* e = entries.data() + size_t(p.number - 1) * table.entry_size;
        std::memcpy(e, p.type.bytes.data(), 16);
        std::memcpy(e + 16, p.id.bytes.data(), 16);
        put_le64(e + 32, p.first_sector);
        put_le64(e + 40, p.last_sector);
        put_le64(e + 48, p.attributes);
        for (size_t i = 0; i < std::min(p.name.size(), name_units); ++i)
            put_le16(e + 56 + 2 * i, uint16_t(p.name[i]));
    }
    return entries;
}

// One copy's header sector: at `at`, naming the other at `other` and its
// entries at `entries_at`.
std::vector<uint8_t> encode_header(const gpt_table& table, uint64_t at, uint64_t other, uint64_t entries_at,
                                   uint32_t entries_crc, uint32_t sector_size)
{
    // Fields not set below stay zero.
    std::vector<uint8_t> header(sector_size, 0);
    uint8_t* h = header.data();
    std::memcpy(h, "EFI PART", 8);
    put_le32(h + 8, 0x00010000); // revision 1.0
    put_le32(h + 12, min_header_size);
    put_le64(h + 24, at);
    put_le64(h + 32, other);
    put_le64(h + 40, table.first_usable);
    put_le64(h + 48, table.last_usable);
    std::memcpy(h + 56, table.disk.bytes.data(), 16);
    put_le64(h + 72, entries_at);
    put_le32(h + 80, table.entry_count);
    put_le32(h + 84, table.entry_size);
    put_le32(h + 88, entries_crc);
    // Written last, over 92 bytes while the CRC field is still zero, which is the form read_header
    // checks.
    put_le32(h + 16, crc32(h, min_header_size));
    return header;
}

} // namespace

std::optional<gpt_table> standard_gpt(uint64_t disk_sectors, uint32_t sector_size)
{
    const uint64_t entry_sectors = sectors_of(uint64_t(standard_entry_count) * standard_entry_size, sector_size);
    // Sector 0, both headers and both entry arrays, and a sector to use.
    if (sector_size < 512 || disk_sectors < 3 + 2 * entry_sectors)
        return std::nullopt;
    gpt_table table;
    table.header_sector = 1;
    table.backup_sector = disk_sectors - 1;
    table.entries_sector = 2;
    // On a 1000-sector disk with 512-byte sectors, first_usable is 34 and last_usable 1000 - 2 -
    // 32 = 966.
    table.first_usable = 2 + entry_sectors;
    table.last_usable = disk_sectors - 2 - entry_sectors;
    table.entry_count = standard_entry_count;
    table.entry_size = standard_entry_size;
    return table;
}

std::vector<sector_run> encode_gpt(const gpt_table& table, uint32_t sector_size)
{
    const std::vector<uint8_t> entries = encode_entries(table);
    const uint32_t entries_crc = crc32(entries.data(), entries.size());
    const uint64_t entry_sectors = sectors_of(entries.size(), sector_size);
    // The backup entries end right before the backup header: header 999, entries from 967 in the
    // example above.
    const uint64_t backup_entries = table.backup_sector - entry_sectors;

    const auto copy = [&](uint64_t header_at, uint64_t other, uint64_t entries_at) {
        // Each run is entry_sectors + 1 sectors, zero-padded.
        std::vector<uint8_t> bytes(size_t((entry_sectors + 1) * sector_size), 0);
        const std::vector<uint8_t> header =
            encode_header(table, header_at, other, entries_at, entries_crc, sector_size);
        // The primary's header comes before its entries; the backup's after.
        const size_t header_offset = header_at < entries_at ? 0 : size_t(entry_sectors * sector_size);
        // The primary's entries follow its header directly, matching entries_sector =
        // header_sector + 1 from standard_gpt.
        const size_t entries_offset = header_at < entries_at ? sector_size : 0;
        std::copy(header.begin(), header.end(), bytes.begin() + ptrdiff_t(header_offset));
        std::copy(entries.begin(), entries.end(), bytes.begin() + ptrdiff_t(entries_offset));
        return bytes;
    };
    // The primary run starts at its header, the backup run at its entries, so the backup covers
    // 967..999 in the example.
    return {{table.header_sector, copy(table.header_sector, table.backup_sector, table.entries_sector)},
            {backup_entries, copy(table.backup_sector, table.header_sector, backup_entries)}};
}

std::optional<gpt_table> read_gpt(byte_source& disk, gpt_copy copy)
{
    if (copy == gpt_copy::primary)
        return read_header(disk, 1);
    const uint64_t size = disk.size();
    // No backup is looked for on a disk of unknown size or under two sectors.
    if (size == byte_source::unknown_size || size < 2 * uint64_t(disk.sector_size()))
        return std::nullopt;
    // The backup header lies in the last whole sector.
    return read_header(disk, size / disk.sector_size() - 1);
}

} // namespace platform
