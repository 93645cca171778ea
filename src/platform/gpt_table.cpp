#include "platform/gpt_table.h"

#include "platform/bytes/crc32.h"
#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr uint32_t min_header_size = 92;
constexpr uint32_t min_entry_size = 128;
// Far more than any tool makes (128 entries of 128 bytes), and bounded so
// that a forged count cannot ask for gigabytes.
constexpr uint64_t max_entry_bytes = 4u << 20;

guid guid_at(const uint8_t* p)
{
    guid g;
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
    if (lba > UINT64_MAX / sector_size || !disk.read(lba * sector_size, header.data(), sector_size) ||
        std::memcmp(header.data(), "EFI PART", 8) != 0)
        return std::nullopt;
    const uint32_t header_size = le32(header.data() + 12);
    if (header_size < min_header_size || header_size > sector_size || le64(header.data() + 24) != lba)
        return std::nullopt;
    const uint32_t stored_crc = le32(header.data() + 16);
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
        if (p.type.is_zero())
            continue;
        p.number = i + 1;
        p.id = guid_at(e + 16);
        p.first_sector = le64(e + 32);
        p.last_sector = le64(e + 40);
        p.attributes = le64(e + 48);
        p.name = name_at(e + 56, std::min<size_t>(36, (table.entry_size - 56) / 2));
        table.partitions.push_back(std::move(p));
    }
    return table;
}

} // namespace

std::optional<gpt_table> read_gpt(byte_source& disk, gpt_copy copy)
{
    if (copy == gpt_copy::primary)
        return read_header(disk, 1);
    const uint64_t size = disk.size();
    if (size == byte_source::unknown_size || size < 2 * uint64_t(disk.sector_size()))
        return std::nullopt;
    return read_header(disk, size / disk.sector_size() - 1);
}

} // namespace platform
