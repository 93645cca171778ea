// The FLAC walk over streams built frame by frame: where a stream ends when
// its frames stop early, when its sample count is unknown, and when the
// device ends right behind it.
#include "libcarve/carver.h"
#include "libcarve/checksums.h"
#include "samples.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string_view>

using namespace libcarve;

namespace {

void put_be(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A mono 16-bit frame of `samples` samples (8-bit block size code) with one
// verbatim subframe of random bytes.
std::vector<uint8_t> frame(uint8_t number, uint32_t samples)
{
    std::vector<uint8_t> f = {0xFF, 0xF8, 0x60, 0x08, number, uint8_t(samples - 1)};
    f.push_back(crc8_flac(f.data(), f.size()));
    f.push_back(0x02);
    const std::vector<uint8_t> audio = libcarve_test::junk(2 * samples, number);
    f.insert(f.end(), audio.begin(), audio.end());
    put_be(f, crc16_flac(0, f.data(), f.size()), 2);
    return f;
}

struct stream_shape {
    std::vector<uint32_t> frames; // samples of each frame written
    uint64_t total_samples;       // as STREAMINFO says; 0 = unknown
    uint32_t min_frame_bytes = 0; // 0 = unknown
};

std::vector<uint8_t> stream(const stream_shape& shape)
{
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < shape.frames.size(); ++i)
        frames.push_back(frame(uint8_t(i), shape.frames[i]));
    std::vector<uint8_t> s = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    put_be(s, 200, 2); // block sizes
    put_be(s, 200, 2);
    put_be(s, shape.min_frame_bytes, 3);
    put_be(s, 0, 3); // largest frame unknown
    put_be(s, uint64_t(8000) << 44 | uint64_t(15) << 36 | shape.total_samples, 8);
    s.resize(s.size() + 16, 0); // no MD5
    for (const auto& f : frames)
        s.insert(s.end(), f.begin(), f.end());
    return s;
}

const carver& flac()
{
    for (const carver* c : all_carvers())
        if (std::string_view(c->name) == "flac")
            return *c;
    throw std::logic_error("no flac carver");
}

TEST(flac_walker, a_stream_ends_after_its_last_frame_or_not_at_all)
{
    const std::vector<uint32_t> whole = {200, 200, 200, 200, 73};
    const std::vector<uint32_t> early = {200, 200, 200};
    const uint64_t total = std::accumulate(whole.begin(), whole.end(), uint64_t(0));
    struct walk_case {
        const char* what;
        stream_shape shape;
        bool junk_behind; // else the device ends with the stream
        bool found;
    };
    const walk_case cases[] = {
        {"every frame, junk behind", {whole, total}, true, true},
        {"every frame, at the device end", {whole, total}, false, true},
        {"frames stop early, junk behind", {early, total}, true, false},
        {"frames stop early, at the device end", {early, total}, false, false},
        {"count unknown, at the device end", {whole, 0}, false, true},
        {"count unknown, junk behind", {whole, 0}, true, false},
        {"frames shorter than the stream allows", {whole, total, 500}, true, false},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = stream(c.shape);
        std::vector<uint8_t> device = bytes;
        if (c.junk_behind) {
            std::vector<uint8_t> junk = libcarve_test::junk(5000, 7);
            junk[0] = 0xA5; // no frame sync right behind
            device.insert(device.end(), junk.begin(), junk.end());
        }
        ASSERT_TRUE(flac().header(device.data(), device.size()));
        platform::memory_source source(device);
        reader r(source, 0, device.size());
        EXPECT_EQ(carve_one(flac(), r).size, c.found ? bytes.size() : 0u);
    }
}

} // namespace
