/*
 * Finds carved records whose bytes repeat an earlier record's. Records are grouped by size and
 * extension, and only groups of two or more are read. Each member of such a group is hashed by
 * key_of, and the first index to give a key is the one that later members with the same key point
 * to.
 */
#include "recovery/carved_copies.h"

#include "platform/bytes/crc32.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

// Two independent sums of a file's bytes: a collision of both is beyond
// what any volume holds by chance.
struct content_key {
    uint32_t crc = 0;
    uint64_t fnv = 1469598103934665603ULL;
    auto operator<=>(const content_key&) const = default;
};

// Reads the record's bytes from the volume a mebibyte at a time and feeds each chunk to both sums;
// any failed read gives no key. A record of size 0 reads nothing and keeps the starting key, so
// all empty files of one type match the first of them.
std::optional<content_key> key_of(platform::byte_source& volume, const raw_file_s& record)
{
    constexpr size_t chunk = 1 << 20;
    std::vector<uint8_t> buffer(chunk);
    content_key key;
    for (int64_t done = 0; done < record.size;) {
        const size_t length = size_t(std::min<int64_t>(int64_t(chunk), record.size - done));
        if (!volume.read(uint64_t(record.offset + done), buffer.data(), length))
            return std::nullopt;
        key.crc = platform::crc32(key.crc, buffer.data(), length);
        for (size_t i = 0; i < length; ++i)
            key.fnv = (key.fnv ^ buffer[i]) * 1099511628211ULL;
        done += int64_t(length);
    }
    return key;
}

} // namespace

std::vector<int64_t> find_copies(platform::byte_source& volume, const std::vector<raw_file_s>& records)
{
    std::vector<int64_t> copy_of(records.size(), -1);
    std::map<std::pair<int64_t, std::string>, std::vector<size_t>> alike; // by size and type
    for (size_t i = 0; i < records.size(); ++i)
        alike[{records[i].size, std::string(records[i].extension, strnlen(records[i].extension, 8))}].push_back(i);
    for (const auto& [kind, indexes] : alike) {
        if (indexes.size() < 2)
            continue;
        std::map<content_key, size_t> first;
        for (const size_t i : indexes)
            if (const std::optional<content_key> key = key_of(volume, records[i]))
                if (const auto [at, added] = first.emplace(*key, i); !added)
                    copy_of[i] = int64_t(at->second);
    }
    return copy_of;
}
