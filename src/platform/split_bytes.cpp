/*
 * Presents a split image, with parts such as disk.001 and disk.002, as one device.
 * find_split_parts collects parts numbered from 1 while they follow without a gap, and rejects the
 * set if a higher number lies beyond a gap. open opens each part as a file. The constructor gives
 * each part a start at the sum of the earlier lengths. Reads and writes both go through transfer,
 * which walks the parts in order.
 */
#include "platform/split_bytes.h"

#include "platform/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

namespace fs = std::filesystem;

// The digits after the last dot of `path`, or empty.
std::string number_suffix(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // A dot followed by a '/' belongs to a folder name, not to the file. Example: "disk.img.001"
    // gives "001", while "disk.1" gives empty because it has fewer than 3 digits.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return {};
    const std::string digits = path.substr(dot + 1);
    // With at most 9 digits, stoul on the suffix always fits in an unsigned long.
    return digits.size() >= 3 && digits.size() <= 9 &&
                   digits.find_first_not_of("0123456789") == std::string::npos
               ? digits
               : std::string();
}

// "disk." + `number` written as wide as `width`.
std::string part_path(const std::string& stem, unsigned long number, size_t width)
{
    // Example: stem "disk.", number 7 and width 3 give "disk.007"; a number wider than `width` is
    // neither padded nor cut.
    std::string digits = std::to_string(number);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return stem + digits;
}

bool exists(const std::string& path)
{
    std::error_code ec;
    // Errors are swallowed, and anything that is not a regular file counts as absent.
    return fs::is_regular_file(path, ec);
}

// A part of the set numbered past `last`, or empty.
std::string part_after(const std::string& stem, unsigned long last, size_t width)
{
    const fs::path folder = fs::path(stem).parent_path();
    const std::string prefix = fs::path(stem).filename().string();
    std::error_code ec;
    std::string next;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string digits = number_suffix(name);
        // A match has exactly `width` digits after the prefix and a number above `last`. Names of
        // equal width sort as their numbers do, so the smallest string is the next number.
        if (name.size() == prefix.size() + width && name.rfind(prefix, 0) == 0 && digits.size() == width &&
            std::stoul(digits) > last && (next.empty() || entry.path().string() < next))
            next = entry.path().string();
    }
    return next;
}

} // namespace

bool is_first_split_part(const std::string& path)
{
    const std::string digits = number_suffix(path);
    // Any width counts, so "disk.001" and "disk.0001" both qualify.
    return !digits.empty() && std::stoul(digits) == 1;
}

split_parts find_split_parts(const std::string& first)
{
    split_parts result;
    // Every part must use the digit width of the first one's suffix.
    const size_t width = number_suffix(first).size();
    const std::string stem = first.substr(0, first.size() - width);
    unsigned long number = 1;
    for (; exists(part_path(stem, number, width)); ++number)
        result.paths.push_back(part_path(stem, number, width));
    // Example: with .001, .002 and .004 present, counting stops at 3, .004 is found later, the
    // message names .003 as missing, and no paths are returned.
    const std::string later = part_after(stem, number - 1, width);
    if (!later.empty()) {
        result.error = first + " is a split image whose part " + part_path(stem, number, width) +
                       " is missing before " + later;
        result.paths.clear();
    }
    return result;
}

split_bytes::split_bytes(std::vector<part> parts, uint32_t sector_size)
    : parts_(std::move(parts)), sector_size_(sector_size)
{
    for (part& p : parts_) {
        // Example: parts of 100 and 50 bytes start at 0 and 100, for a size of 150.
        p.start = size_;
        size_ += p.length;
    }
}

opened_bytes split_bytes::open(const std::string& first, unsigned desired_access, unsigned flags,
                               uint32_t sector_size)
{
    const split_parts found = find_split_parts(first);
    if (!found.error.empty())
        return {nullptr, ENOENT, found.error};
    std::vector<part> parts;
    for (const std::string& path : found.paths) {
        opened_bytes opened = file_bytes::open_disk(path, desired_access, flags, sector_size);
        // The first part that fails to open ends the whole open with that part's own error.
        if (!opened.bytes)
            return opened;
        const uint64_t length = opened.bytes->size();
        parts.push_back({std::move(opened.bytes), 0, length});
    }
    // No parts means the first part itself does not exist.
    if (parts.empty())
        return {nullptr, ENOENT, "cannot open " + first + " for reading: " + std::strerror(ENOENT)};
    return {std::unique_ptr<split_bytes>(new split_bytes(std::move(parts), sector_size)), 0, {}};
}

template <class mover>
bool split_bytes::transfer(uint64_t offset, size_t length, size_t& done, const mover& move)
{
    done = 0;
    // Example: with parts [0, 100) and [100, 150), offset 90 and length 30 move 10 bytes in part 0
    // at 90, then 20 bytes in part 1 at 0. From the end on, nothing moves and the call succeeds.
    for (const part& p : parts_) {
        if (done == length)
            break;
        const uint64_t at = offset + done;
        if (at >= p.start + p.length)
            continue;
        const size_t want = size_t(std::min<uint64_t>(length - done, p.start + p.length - at));
        size_t moved = 0;
        // A failing part fails the whole call, and `done` keeps the bytes moved in the parts
        // before it.
        if (!move(*p.bytes, at - p.start, done, want, moved))
            return false;
        done += moved;
        if (moved < want) // the part ended before its listed length: it shrank since
            break;
    }
    return true;
}

bool split_bytes::read_some(uint64_t offset, void* buffer, size_t length, size_t& done)
{
    return transfer(offset, length, done,
                    [&](device_bytes& part, uint64_t at, size_t from, size_t want, size_t& moved) {
                        // `from` is the bytes already moved, so each part's share lands at its own
                        // place in the caller's buffer; write offsets the buffer the same way.
                        return part.read_some(at, static_cast<char*>(buffer) + from, want, moved);
                    });
}

bool split_bytes::write(uint64_t offset, const void* buffer, size_t length, size_t& done)
{
    return transfer(offset, length, done,
                    [&](device_bytes& part, uint64_t at, size_t from, size_t want, size_t& moved) {
                        return part.write(at, static_cast<const char*>(buffer) + from, want, moved);
                    });
}

} // namespace platform
