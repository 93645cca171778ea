// A long stream's far part walked on a second thread: the walk ends where
// and as the walk from the start alone does, on real streams of different
// compressors, on streams followed by other bytes, and on cut and broken ones.
#include "libcarve/deflate_walk.h"

#include "samples.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

using libcarve::deflate_end;

namespace {

// One stream the script made, read from a manifest line as name, inflated size and far-part flag,
// with its bytes from the file of that name.
struct stream {
    std::string name;
    std::vector<uint8_t> bytes;
    int64_t inflated; // -1: no valid deflate
    bool far_part;    // can be handed over at a dynamic block
};

const std::vector<stream>& streams()
{
    // Built on first call and kept for the process. When the script fails, the list stays empty
    // and SetUp's size check fails every test with the script's name.
    static const std::vector<stream> all = [] {
        std::vector<stream> made;
        static test_support::scratch_dir folder;
        if (test_support::run("python3 " DEFLATE_STREAM_SCRIPT " " + folder.path().string()) != 0)
            return made;
        std::ifstream manifest(folder.file("manifest.txt"));
        std::string name;
        int64_t inflated = 0;
        bool far_part = false;
        // Reading stops at the first line that does not parse as a name, an integer and a 0/1
        // flag.
        while (manifest >> name >> inflated >> far_part)
            made.push_back({name, test_support::read_file(folder.file(name)), inflated, far_part});
        return made;
    }();
    return all;
}

// Walks far enough to split a stream of these streams' size.
constexpr uint64_t split_early = 64 << 10;
// The walk never gets this far, so a walk with it never hands over; walked_the_same checks that
// handed_over stays 0.
constexpr uint64_t never_split = UINT64_MAX;

// Reads the whole vector through a reader over its full length and walks from offset 0, splitting
// once split_after is passed.
deflate_end walk(const std::vector<uint8_t>& device, uint64_t split_after)
{
    platform::memory_source source(device);
    libcarve::reader r(source, 0, device.size());
    return libcarve::walk_deflate(r, 0, split_after);
}

// The split walk's end, checked against the walk alone's.
deflate_end walked_the_same(const std::vector<uint8_t>& device)
{
    // Both walks see the same bytes. The split one must agree on success, end and inflated size,
    // whatever it handed over.
    const deflate_end alone = walk(device, never_split), split = walk(device, split_early);
    EXPECT_EQ(alone.handed_over, 0u);
    EXPECT_EQ(split.ok, alone.ok);
    EXPECT_EQ(split.end, alone.end);
    EXPECT_EQ(split.output, alone.output);
    return split;
}

const stream& named(const std::string& name)
{
    for (const stream& s : streams())
        if (s.name == name)
            return s;
    // Throws rather than returning null, so a misnamed stream fails the test that asks for it.
    throw std::runtime_error("no stream " + name);
}

// Takes bytes by value and appends to that copy, so calls nest, as in
// followed_by(followed_by(other, other), other).
std::vector<uint8_t> followed_by(std::vector<uint8_t> bytes, const std::vector<uint8_t>& tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

class deflate_walk : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_support::have_program("python3"))
            return test_support::skip_missing("python3");
        // At least eight streams are expected from the script; fewer means it failed or its
        // manifest was cut.
        ASSERT_GE(streams().size(), 8u) << "make_deflate_streams.py failed";
    }
};

TEST_F(deflate_walk, a_long_stream_handed_over_at_a_block_far_ahead_ends_as_walked_alone)
{
    for (const stream& s : streams()) {
        SCOPED_TRACE(s.name);
        const deflate_end end = walked_the_same(s.bytes);
        EXPECT_EQ(end.ok, s.inflated >= 0);
        if (end.ok) {
            EXPECT_EQ(end.end, s.bytes.size());
            EXPECT_EQ(end.output, uint64_t(s.inflated));
        }
        // handed_over is divided by 8 to give a byte offset, and for a stream with a far part that
        // offset must lie past the stream's middle.
        if (s.far_part)
            EXPECT_GT(end.handed_over / 8, s.bytes.size() / 2);
        else
            EXPECT_EQ(end.handed_over, 0u);
    }
}

TEST_F(deflate_walk, bytes_after_the_stream_where_its_far_part_is_looked_for_are_not_taken_for_it)
{
    const std::vector<uint8_t>& first = named("zlib-6.deflate").bytes;
    const std::vector<uint8_t>& other = named("zlib-9.deflate").bytes;
    const struct {
        const char* name;
        std::vector<uint8_t> tail;
    } tails[] = {
        {"zeros", std::vector<uint8_t>(3 * first.size(), 0)},
        {"random bytes", libcarve_test::junk(3 * first.size(), 7)},
        {"other long streams", followed_by(followed_by(other, other), other)},
    };
    // Each tail is about three times the first stream or more. The walk must still end at the
    // first stream's last byte and hand over nothing, as the stream is no longer than split_early
    // lets a split happen for.
    for (const auto& t : tails) {
        SCOPED_TRACE(t.name);
        const deflate_end end = walked_the_same(followed_by(first, t.tail));
        EXPECT_TRUE(end.ok);
        EXPECT_EQ(end.end, first.size());
        EXPECT_EQ(end.handed_over, 0u);
    }
}

TEST_F(deflate_walk, a_stream_cut_or_broken_before_or_after_the_hand_over_fails_or_ends_as_walked_alone)
{
    for (const char* name : {"zlib-6.deflate", "zlib-6-small-blocks.deflate"}) {
        const stream& s = named(name);
        SCOPED_TRACE(name);
        // The byte where the unbroken stream is handed over. The cut and flip points below sit
        // around it.
        const uint64_t handed_over = walk(s.bytes, split_early).handed_over / 8;
        ASSERT_GT(handed_over, 0u);
        // Points a fifth of the way in, one byte either side of the hand-over, 40000 bytes past
        // it, and 9 bytes before the stream's end.
        for (const uint64_t at : {s.bytes.size() / 5, handed_over - 1, handed_over, handed_over + 1,
                                  handed_over + 40000, s.bytes.size() - 9}) {
            SCOPED_TRACE(at);
            const std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + int64_t(at));
            // A stream cut anywhere never completes, so both walks must fail.
            EXPECT_FALSE(walked_the_same(cut).ok);
            for (const uint8_t flip : {0x01, 0xFF}) {
                std::vector<uint8_t> broken = s.bytes;
                broken[at] ^= flip;
                // A flipped byte may still decode or may not. Only agreement between the walk
                // alone and the split walk is checked, through walked_the_same.
                walked_the_same(broken);
            }
        }
    }
}

} // namespace
