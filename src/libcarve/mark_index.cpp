/*
 * Finds every start of a signature one fixed stretch of the device at a time and caches the sorted
 * list, keyed by signature text and stretch number. On later lookups in the same stretch, next
 * answers from the cache by binary search. next checks the cache under the mutex, searches without
 * it on a miss, then stores the list. search reads the stretch in place when the source lends it
 * whole, else copies it.
 */
#include "libcarve/mark_index.h"

#include "libcarve/reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace libcarve {

std::vector<uint64_t> mark_index::search(platform::byte_source& device, std::string_view needle, uint64_t index)
{
    const uint64_t start = index * stretch;
    // Example: with a 1 MiB stretch and a 4-byte needle this is 1048579 bytes, so a needle
    // starting in the stretch's last 3 bytes is still found.
    size_t wanted = stretch + needle.size() - 1; // a needle may cross into the next stretch
    if (const uint64_t size = device.size(); size != platform::byte_source::unknown_size)
        wanted = size_t(std::min<uint64_t>(wanted, size > start ? size - start : 0));
    size_t length = 0;
    const uint8_t* bytes = device.view(start, length);
    std::unique_ptr<uint8_t[]> copy;
    // An in-place view may end at a block edge before `wanted`; then the whole span is copied,
    // read_prefix stopping at the first part that cannot be read.
    if (!bytes || length < wanted) {
        copy = std::make_unique_for_overwrite<uint8_t[]>(wanted);
        length = read_prefix(device, start, copy.get(), wanted);
        bytes = copy.get();
    }
    length = std::min(length, wanted);
    std::vector<uint64_t> found;
    // The next search starts one byte after each hit, so overlapping starts are all kept and
    // `found` stays ascending, as lower_bound in next requires.
    for (const uint8_t* at = bytes; length >= size_t(at - bytes) + needle.size();) {
        const auto* hit = static_cast<const uint8_t*>(
            ::memmem(at, length - size_t(at - bytes), needle.data(), needle.size()));
        if (!hit)
            break;
        found.push_back(start + uint64_t(hit - bytes));
        at = hit + 1;
    }
    return found;
}

uint64_t mark_index::next(platform::byte_source& device, std::string_view needle, uint64_t offset)
{
    // Example: offset 3 MiB + 10 lies in stretch 3, and the answer is the first mark at or after
    // that offset in it.
    const auto key = std::make_pair(std::string(needle), offset / stretch);
    auto first_from = [&](const std::vector<uint64_t>& marks) {
        const auto hit = std::lower_bound(marks.begin(), marks.end(), offset);
        return hit == marks.end() ? npos : *hit;
    };
    {
        std::lock_guard lock(mutex_);
        if (const auto known = marks_.find(key); known != marks_.end())
            return first_from(known->second);
    }
    // Searched without the lock: two walks may search the same stretch at
    // once, and find the same.
    std::vector<uint64_t> marks = search(device, needle, key.second);
    const uint64_t hit = first_from(marks);
    std::lock_guard lock(mutex_);
    // If a concurrent search stored this key first, emplace leaves that entry as it is.
    marks_.emplace(key, std::move(marks));
    return hit;
}

} // namespace libcarve
