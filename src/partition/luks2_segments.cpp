/*
 * Reads a LUKS2 header's JSON area and returns the furthest end of its data segments. json_area
 * checks the magic and version 2, takes the header size from the binary header, and reads the JSON
 * text that follows the first 4096 bytes. luks2_fixed_extent parses that text and takes the
 * largest offset plus size over all segments. Any segment it cannot measure refuses the whole
 * result.
 */
#include "partition/luks2_segments.h"

#include "platform/bytes/big_endian.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The binary header before the JSON area, and the largest header LUKS2 makes.
constexpr uint64_t binary_header_bytes = 4096;
// 4 MiB.
constexpr uint64_t largest_header_bytes = 4u << 20;

// A byte count as LUKS2 writes it: decimal digits in a string.
std::optional<uint64_t> byte_count(const QJsonValue& value)
{
    bool ok = false;
    // A "dynamic" size is not a decimal number, so toULongLong fails and the caller returns none.
    const uint64_t n = value.toString().toULongLong(&ok, 10);
    return ok ? std::optional<uint64_t>(n) : std::nullopt;
}

// The JSON text of the area, up to the zeros that pad it.
std::optional<QByteArray> json_area(platform::byte_source& container)
{
    std::array<uint8_t, 16> header{};
    if (!container.read(0, header.data(), header.size()) || std::memcmp(header.data(), "LUKS\xBA\xBE", 6) != 0 ||
        platform::be16(&header[6]) != 2)
        return std::nullopt;
    const uint64_t header_bytes = platform::be64(&header[8]);
    // The header size must leave room for a JSON area and stay within 4 MiB, which bounds the
    // buffer allocated below; for example, 16384 gives a 12288-byte area.
    if (header_bytes <= binary_header_bytes || header_bytes > largest_header_bytes)
        return std::nullopt;
    std::vector<char> area(header_bytes - binary_header_bytes);
    if (!container.read(binary_header_bytes, area.data(), area.size()))
        return std::nullopt;
    // strnlen stops at the first zero padding byte, or at the area's end when there is no zero.
    return QByteArray(area.data(), qsizetype(::strnlen(area.data(), area.size())));
}

} // namespace

std::optional<uint64_t> luks2_fixed_extent(platform::byte_source& container)
{
    const std::optional<QByteArray> text = json_area(container);
    if (!text)
        return std::nullopt;
    // Invalid JSON, or a missing or non-object segments key, gives an empty object and so no
    // result.
    const QJsonObject segments = QJsonDocument::fromJson(*text).object().value(QLatin1String("segments")).toObject();
    if (segments.isEmpty())
        return std::nullopt;
    uint64_t extent = 0;
    for (const QJsonValue& segment : segments) {
        const std::optional<uint64_t> offset = byte_count(segment[QLatin1String("offset")]);
        const std::optional<uint64_t> size = byte_count(segment[QLatin1String("size")]);
        // A zero size, or an end that would overflow 64 bits, refuses the whole result rather than
        // skipping the segment.
        if (!offset || !size || *size == 0 || *size > UINT64_MAX - *offset)
            return std::nullopt;
        // For example, a segment at offset 16777216 with size 1048576 reaches 17825792 bytes.
        extent = std::max(extent, *offset + *size);
    }
    return extent;
}
