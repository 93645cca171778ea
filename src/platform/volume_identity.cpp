#include "platform/volume_identity.h"

#include "platform/bytes/little_endian.h"
#include "platform/fs/probe.h"
#include "platform/sector_reads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace platform::detail {

namespace {

// The first 64 KiB, and btrfs's superblock just after them.
constexpr uint64_t head_bytes = 0x11000;

// A volume of which only the first bytes are at hand: the probe sees the
// volume's size, and any read past those bytes fails rather than reading more.
class head_source final : public byte_source {
public:
    head_source(std::span<const uint8_t> head, uint64_t volume_bytes, uint32_t sector)
        : head_(head, sector), volume_bytes_(volume_bytes) {}

    bool read(uint64_t offset, void* buffer, size_t length) override { return head_.read(offset, buffer, length); }
    uint64_t size() const override { return volume_bytes_; }
    uint32_t sector_size() const override { return head_.sector_size(); }

private:
    memory_source head_;
    uint64_t volume_bytes_;
};

// A hash of the head taken eight bytes at a time, which keeps a listing of
// many volumes quick; none when the head is all zeros.
std::optional<uint64_t> head_hash(std::span<const uint8_t> head)
{
    uint64_t hash = 0x9e3779b97f4a7c15ULL, seen = 0;
    const auto take = [&](uint64_t word) {
        seen |= word;
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ULL;
        hash ^= hash >> 29;
    };
    size_t i = 0;
    for (; i + 8 <= head.size(); i += 8)
        take(le64(&head[i]));
    uint8_t last[8] = {};
    std::memcpy(last, head.data() + i, head.size() - i);
    take(le64(last));
    if (seen == 0)
        return std::nullopt;
    return hash ^ head.size();
}

std::string hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::string content_identity(device_bytes* disk, const volume_entry& volume)
{
    if (!disk || volume.length == 0)
        return {};
    std::vector<uint8_t> head(size_t(std::min(volume.length, head_bytes)));
    const sectors_read read =
        read_sectors(*disk, volume.start, head.data(), head.size(), on_bad_sector::fail_fast);
    if (read.length == 0 || !read.unreadable.empty())
        return {};
    head.resize(read.length);
    // Zeros tell no volume from another: a wiped or empty one keeps its place.
    const std::optional<uint64_t> hash = head_hash(head);
    if (!hash)
        return {};
    const std::string size = std::to_string(volume.length);
    head_source source(head, volume.length, disk->sector_size());
    fs_info info;
    if (probe_file_system(source, info) && !info.serial.empty())
        return info.file_system + ' ' + info.serial + ' ' + size;
    return "head " + hex(*hash) + ' ' + size;
}

} // namespace platform::detail
