#include "platform/fs/ntfs_record.h"

#include "platform/bytes/little_endian.h"

#include <cstring>

namespace platform {

namespace {

uint64_t load_unsigned(const uint8_t* p, size_t n)
{
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

int64_t load_signed(const uint8_t* p, size_t n)
{
    uint64_t v = load_unsigned(p, n);
    if (n < 8 && (p[n - 1] & 0x80))
        v |= ~uint64_t(0) << (8 * n);
    return int64_t(v);
}

} // namespace

bool undo_ntfs_fixups(std::span<uint8_t> record, size_t stride)
{
    uint8_t* r = record.data();
    if (record.size() < 8 || std::memcmp(r, "FILE", 4) != 0 || record.size() % stride != 0)
        return false;
    const size_t array_offset = le16(r + 0x04);
    const size_t count = le16(r + 0x06);
    if (count != record.size() / stride + 1 || array_offset + 2 * count > record.size())
        return false;
    const uint8_t* usn = r + array_offset;
    for (size_t i = 1; i < count; ++i)
        if (std::memcmp(r + i * stride - 2, usn, 2) != 0)
            return false;
    for (size_t i = 1; i < count; ++i)
        std::memcpy(r + i * stride - 2, usn + 2 * i, 2);
    return true;
}

std::optional<std::span<const uint8_t>> ntfs_attribute_at(std::span<const uint8_t> used, size_t offset)
{
    if (offset > used.size() || used.size() - offset < 16)
        return std::nullopt;
    const uint8_t* a = used.data() + offset;
    const size_t length = le32(a + 4);
    if (le32(a) == 0xFFFFFFFF || length < 16 || length > used.size() - offset)
        return std::nullopt;
    return used.subspan(offset, length);
}

std::optional<std::span<const uint8_t>> ntfs_resident_value(std::span<const uint8_t> attribute)
{
    if (attribute.size() < 24 || attribute[8] != 0)
        return std::nullopt;
    const size_t length = le32(attribute.data() + 16);
    const size_t offset = le16(attribute.data() + 20);
    if (offset > attribute.size() || length > attribute.size() - offset)
        return std::nullopt;
    return attribute.subspan(offset, length);
}

std::optional<std::span<const uint8_t>> ntfs_run_list(std::span<const uint8_t> attribute)
{
    if (attribute.size() < 0x40 || attribute[8] == 0)
        return std::nullopt;
    const size_t offset = le16(attribute.data() + 0x20);
    if (offset > attribute.size())
        return std::nullopt;
    return attribute.subspan(offset);
}

std::optional<ntfs_run> read_ntfs_run(std::span<const uint8_t> entries)
{
    const size_t length_size = entries[0] & 0x0F;
    const size_t offset_size = entries[0] >> 4;
    if (length_size == 0 || length_size > 8 || offset_size > 8 ||
        length_size + offset_size > entries.size() - 1)
        return std::nullopt;
    ntfs_run run;
    run.size = 1 + length_size + offset_size;
    run.clusters = load_unsigned(&entries[1], length_size);
    run.sparse = offset_size == 0;
    if (!run.sparse)
        run.delta = load_signed(&entries[1 + length_size], offset_size);
    return run;
}

} // namespace platform
