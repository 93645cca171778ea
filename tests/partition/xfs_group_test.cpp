/*
 * Builds the first two sectors of an XFS allocation group in memory, a superblock copy followed by
 * its AGF, and checks what xfs_group_offset returns. For a consistent group it expects the group's
 * byte offset, which is number times group blocks times block size. It expects nothing when the
 * copy and its AGF disagree or the geometry cannot hold. Each case starts from one default layout
 * and changes a field or two.
 */
#include "partition/xfs_group.h"

#include "disk_fixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The defaults describe the second of four groups on a 1000-block volume split 300 + 300 + 300 +
// 100, so only group 3 may have length 100.
struct group_layout {
    uint32_t block_bytes = 4096;
    uint64_t blocks = 1000;
    uint32_t group_blocks = 300;
    uint32_t groups = 4;
    uint16_t sector = 512;
    const char* agf_magic = "XAGF";
    uint32_t number = 1;
    uint32_t length = 300;
};

// A superblock copy and the AGF in the sector after it.
bytes group_start(const group_layout& g)
{
    // Two 4 KiB blocks leave room for the AGF even with 4096-byte sectors, where it lands at
    // offset 4096.
    bytes b(2 * 4096, 0);
    std::copy_n("XFSB", 4, b.begin());
    put_be(b, 4, g.block_bytes, 4);
    put_be(b, 8, g.blocks, 8);
    put_be(b, 84, g.group_blocks, 4);
    put_be(b, 88, g.groups, 4);
    put_be(b, 102, g.sector, 2);
    // The AGF goes at the offset equal to the sector size, that is, in the sector right after the
    // superblock copy.
    std::copy_n(g.agf_magic, 4, b.begin() + g.sector);
    put_be(b, g.sector + 4, 1, 4);
    put_be(b, g.sector + 8, g.number, 4);
    put_be(b, g.sector + 12, g.length, 4);
    return b;
}

// Groups of 300 blocks of 4 KiB, the last of 100: each copy names its group
// through its AGF, which must agree with the superblock.
TEST(xfs_group, a_superblock_copy_names_its_group_through_its_agf)
{
    struct group_case {
        const char* name;
        group_layout layout;
        std::optional<uint64_t> offset;
    };
    // Copies the defaults and applies one case's change, so each case differs from the
    // second-group layout only where it is named.
    const auto with = [](auto change) {
        group_layout g;
        change(g);
        return g;
    };
    const group_case cases[] = {
        {"the primary", with([](group_layout& g) { g.number = 0; }), 0},
        {"the second group", group_layout{}, uint64_t(300) * 4096},
        {"the last, shorter group", with([](group_layout& g) { g.number = 3, g.length = 100; }),
         uint64_t(900) * 4096},
        {"4 KiB sectors put the AGF 4 KiB after it", with([](group_layout& g) { g.sector = 4096; }),
         uint64_t(300) * 4096},
        {"a group number past the last", with([](group_layout& g) { g.number = 4; }), std::nullopt},
        {"a length other than the group's", with([](group_layout& g) { g.length = 299; }), std::nullopt},
        {"the last group as long as the others", with([](group_layout& g) { g.number = 3; }), std::nullopt},
        {"no AGF after it", with([](group_layout& g) { g.agf_magic = "XAGI"; }), std::nullopt},
        {"more blocks than its groups hold", with([](group_layout& g) { g.blocks = 1201; }), std::nullopt},
        {"blocks that leave the last group empty", with([](group_layout& g) { g.blocks = 900; }), std::nullopt},
        {"a block size that is no power of two", with([](group_layout& g) { g.block_bytes = 3000; }),
         std::nullopt},
        {"a volume past any byte offset",
         with([](group_layout& g) {
             // Block number 1 is in range, but the volume is (2^17 - 1) * (2^32 - 1) + 1 blocks of
             // 2^16 bytes, about 2^65 bytes, more than a 64-bit byte offset can reach.
             g.block_bytes = 65536;
             g.group_blocks = g.length = UINT32_MAX;
             g.groups = 1u << 17;
             g.blocks = uint64_t(g.groups - 1) * g.group_blocks + 1;
         }),
         std::nullopt},
    };
    for (const group_case& c : cases) {
        const bytes b = group_start(c.layout);
        platform::memory_source source(b);
        EXPECT_EQ(xfs_group_offset(source), c.offset) << c.name;
    }
}

} // namespace
