// FLAC: metadata blocks, then audio frames. A frame's length is not stored:
// it ends where its CRC-16 matches and the next frame header (with a valid
// CRC-8) begins, or, for the last frame, where the sample count is reached.
#include "libcarve/carver.h"
#include "libcarve/checksums.h"
#include "platform/bytes/big_endian.h"

#include <cstring>
#include <optional>

namespace libcarve {

namespace {

bool header(const uint8_t* p, size_t n)
{
    return n >= 42 && std::memcmp(p, "fLaC", 4) == 0 && (p[4] & 0x7F) == 0 && p[5] == 0 && p[6] == 0 &&
           p[7] == 34;
}

// A frame header at `at`: its block size in samples, or 0.
uint32_t frame_samples(reader& r, uint64_t at)
{
    uint8_t h[16];
    if (!r.has(at, 6) || !r.bytes(at, h, std::min<uint64_t>(16, r.limit() - at)))
        return 0;
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xF8)
        return 0;
    const int size_code = h[2] >> 4, rate_code = h[2] & 15;
    if (size_code == 0 || rate_code == 15 || (h[3] >> 4) > 10 || (h[3] & 1))
        return 0;
    // UTF-8-like coded frame or sample number.
    size_t p = 4;
    int extra = 0;
    if ((h[p] & 0x80) == 0) extra = 0;
    else if ((h[p] & 0xE0) == 0xC0) extra = 1;
    else if ((h[p] & 0xF0) == 0xE0) extra = 2;
    else if ((h[p] & 0xF8) == 0xF0) extra = 3;
    else if ((h[p] & 0xFC) == 0xF8) extra = 4;
    else if ((h[p] & 0xFE) == 0xFC) extra = 5;
    else if (h[p] == 0xFE) extra = 6;
    else return 0;
    p += 1 + extra;
    uint32_t samples = 0;
    if (size_code == 1) samples = 192;
    else if (size_code <= 5) samples = 576u << (size_code - 2);
    else if (size_code == 6) samples = uint32_t(h[p++]) + 1;
    else if (size_code == 7) {
        samples = uint32_t(platform::be16(h + p)) + 1;
        p += 2;
    } else
        samples = 256u << (size_code - 8);
    if (rate_code == 12) p += 1;
    else if (rate_code == 13 || rate_code == 14) p += 2;
    if (p >= sizeof h || crc8_flac(h, p) != h[p])
        return 0;
    return samples;
}

constexpr uint64_t max_frame = 16u << 20;

// What STREAMINFO says of the stream; 0 where it does not know.
struct stream_info {
    uint64_t min_frame = 0; // bytes
    uint64_t max_frame = 0;
    uint64_t total_samples = 0;

    // A frame shorter or longer than the stream says it can be is a false match.
    bool plausible(uint64_t length) const
    {
        return (min_frame == 0 || length >= min_frame) && (max_frame == 0 || length <= max_frame);
    }
};

// STREAMINFO, unless it is cut off or its largest block is below 16 samples.
std::optional<stream_info> read_stream_info(reader& r)
{
    stream_info info;
    info.min_frame = uint64_t(r.u8(8 + 4)) << 16 | r.be16(8 + 5);
    info.max_frame = uint64_t(r.u8(8 + 7)) << 16 | r.be16(8 + 8);
    info.total_samples = r.be64(8 + 10) & ((1ULL << 36) - 1);
    if (!r || r.be16(8 + 2) < 16)
        return std::nullopt;
    return info;
}

// Offset of the first frame: past the metadata blocks, up to the one flagged
// last; 0 when they are broken.
uint64_t first_frame(reader& r)
{
    uint64_t at = 4;
    for (int blocks = 0;; ++blocks) {
        const uint8_t type = r.u8(at);
        const uint64_t length = uint64_t(r.u8(at + 1)) << 16 | r.be16(at + 2);
        if (!r || (type & 0x7F) == 127 || blocks > 1024)
            return 0;
        at += 4 + length;
        if (type & 0x80)
            return at;
    }
}

// What must follow a frame for its end to be found.
enum class what_follows {
    nothing,            // the stream's last frame
    a_frame,            // more samples are due
    a_frame_or_the_end, // the sample count is unknown
};

what_follows after_frame(const stream_info& info, uint64_t samples_so_far)
{
    if (info.total_samples == 0)
        return what_follows::a_frame_or_the_end;
    return samples_so_far >= info.total_samples ? what_follows::nothing : what_follows::a_frame;
}

// The CRC-16 of a frame, two bytes behind what was pushed: the frame may end
// where it equals the last two bytes pushed.
class trailing_crc {
public:
    bool matches() const { return platform::be16(last_) == crc_; }
    void push(uint8_t byte)
    {
        const uint8_t shifted_out = last_[0];
        last_[0] = last_[1];
        last_[1] = byte;
        if (pushed_++ >= 2)
            crc_ = crc16_flac(crc_, &shifted_out, 1);
    }

private:
    uint16_t crc_ = 0;
    uint8_t last_[2] = {0, 0};
    uint64_t pushed_ = 0;
};

// Where a frame ends, and the block size of the frame after it (0: none).
struct frame_end {
    uint64_t at = 0; // 0: not found
    uint32_t next_block = 0;
};

// The end of the frame at `at`: the first offset of a plausible length where
// its CRC-16 matches and what must follow does; the device or the limit may
// end right after a frame that needs no next frame.
frame_end find_frame_end(reader& r, const stream_info& info, uint64_t at, what_follows follows)
{
    trailing_crc crc;
    const uint64_t stop = std::min(at + max_frame, r.limit());
    uint64_t p = at;
    while (p < stop) {
        size_t got = 0;
        const uint8_t* data = r.window(p, 1 << 16, got);
        if (!data)
            break;
        for (size_t i = 0; i < got; ++i) {
            const uint64_t length = p + i - at;
            if (length >= 6 && crc.matches() && info.plausible(length)) {
                if (follows == what_follows::nothing)
                    return {p + i, 0};
                if (const uint32_t next_block = frame_samples(r, p + i))
                    return {p + i, next_block};
            }
            crc.push(data[i]);
        }
        p += got;
    }
    if (follows != what_follows::a_frame && p == r.limit() && crc.matches())
        return {p, 0};
    return {};
}

// The stream ends after the first frame that no frame follows.
found_file measure(reader& r)
{
    const std::optional<stream_info> info = read_stream_info(r);
    if (!info)
        return {};
    uint64_t at = first_frame(r);
    if (at == 0)
        return {};
    uint32_t block = frame_samples(r, at);
    if (block == 0)
        return {};
    for (uint64_t samples = block;; samples += block) {
        const frame_end end = find_frame_end(r, *info, at, after_frame(*info, samples));
        if (end.at == 0)
            return {};
        if (end.next_block == 0)
            return {end.at, "flac", size_proof::proven};
        at = end.at;
        block = end.next_block;
    }
}

constexpr const char* extensions[] = {"flac"};

} // namespace

extern const carver flac_carver{"flac", "f", extensions, header, measure, nullptr, 2ULL << 30};

} // namespace libcarve
