/*
 * Checks that luks2_fixed_extent returns the byte where the furthest fixed segment of a LUKS2
 * header ends, and that it returns none in every other case. Each case builds a header in memory
 * with a version, a header-size field and JSON at byte 4096, wraps it in a memory_source and
 * compares the result. Cases returning none cover a dynamic size, no segments, a zero size, sizes
 * and offsets given as bare numbers, sums past 64 bits, broken JSON, version 1, and header sizes
 * that either overrun the buffer or end before the JSON.
 */
#include "partition/luks2_segments.h"

#include "disk_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// A LUKS header of `version` whose JSON area of a 16 KiB header holds
// `json`, its zero padding after it.
bytes luks_header(const std::string& json, uint16_t version = 2, uint64_t header_bytes = 16384)
{
    // The buffer is always 16 KiB whatever header_bytes claims, which lets the last cases state
    // sizes larger or smaller than the bytes present; JSON past 12 KiB is cut off.
    bytes b(16384, 0);
    std::memcpy(b.data(), "LUKS\xBA\xBE", 6);
    // The version at 6 and the header size at 8 are both big-endian.
    put_be(b, 6, version, 2);
    put_be(b, 8, header_bytes, 8);
    std::memcpy(b.data() + 4096, json.data(), std::min(json.size(), b.size() - 4096));
    return b;
}

std::string segments(const std::string& members)
{
    // The members go inside "segments"; keyslots and config only complete the object's shape.
    return R"({"keyslots":{},"segments":{)" + members + R"(},"config":{"json_size":"12288"}})";
}

TEST(luks2_segments, fixed_segments_give_the_extent_dynamic_ones_none)
{
    // As an offset with size 1, UINT64_MAX makes the end overflow; with a 0 appended as a size,
    // the count itself no longer fits 64 bits.
    const std::string max = std::to_string(UINT64_MAX);
    struct extent_case {
        const char* name;
        bytes header;
        std::optional<uint64_t> extent;
    };
    // In the furthest-of-two case, segment 0 ends at 16777216 + 4096 = 16781312 and segment 1 at
    // 32768 + 1048576 = 1081344, so the larger end wins wherever it is listed.
    const extent_case cases[] = {
        {"one fixed segment", luks_header(segments(R"("0":{"offset":"16777216","size":"8388608"})")),
         16777216 + 8388608},
        {"the furthest of two",
         luks_header(segments(R"("0":{"offset":"16777216","size":"4096"},"1":{"offset":"32768","size":"1048576"})")),
         16777216 + 4096},
        {"a dynamic one", luks_header(segments(R"("0":{"offset":"16777216","size":"dynamic"})")), std::nullopt},
        {"one dynamic among fixed ones",
         luks_header(segments(R"("0":{"offset":"32768","size":"4096"},"1":{"offset":"65536","size":"dynamic"})")),
         std::nullopt},
        {"no segments", luks_header(segments("")), std::nullopt},
        {"a size of 0", luks_header(segments(R"("0":{"offset":"32768","size":"0"})")), std::nullopt},
        {"numbers that are not strings", luks_header(segments(R"("0":{"offset":32768,"size":4096})")), std::nullopt},
        {"an end past 64 bits", luks_header(segments(R"("0":{"offset":")" + max + R"(","size":"1"})")),
         std::nullopt},
        {"a count past 64 bits", luks_header(segments(R"("0":{"offset":"1","size":")" + max + R"(0"})")),
         std::nullopt},
        {"broken JSON", luks_header(R"({"segments":{"0":{"offset":"32768","size":"4096"})"), std::nullopt},
        {"LUKS1", luks_header(segments(R"("0":{"offset":"32768","size":"4096"})"), 1), std::nullopt},
        {"a header past the largest", luks_header(segments(R"("0":{"offset":"32768","size":"4096"})"), 2, 8u << 20),
         std::nullopt},
        {"a header that ends before its JSON", luks_header(segments(R"("0":{"offset":"32768","size":"4096"})"), 2, 4096),
         std::nullopt},
        {"a JSON area past the bytes", luks_header(segments(R"("0":{"offset":"32768","size":"4096"})"), 2, 32768),
         std::nullopt},
    };
    for (const extent_case& c : cases) {
        platform::memory_source source(c.header);
        // The case name goes into the failure message, so a failing row can be identified.
        EXPECT_EQ(luks2_fixed_extent(source), c.extent) << c.name;
    }
}

} // namespace
