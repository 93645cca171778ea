#include "platform/fs/ntfs_index_block.h"

#include "platform/bytes/little_endian.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr size_t block_size = 4096;

// An index entry naming `record` in folder record 5 by `name` in `space`.
std::vector<uint8_t> entry(uint64_t record, const std::u16string& name, uint8_t space, bool directory,
                           uint32_t flags = 0)
{
    const size_t value = 0x42 + 2 * name.size();
    std::vector<uint8_t> e((0x10 + value + 7) / 8 * 8);
    put_le64(e.data(), record | uint64_t(1) << 48);
    put_le16(e.data() + 8, uint16_t(e.size()));
    put_le16(e.data() + 10, uint16_t(value));
    put_le32(e.data() + 12, flags);
    uint8_t* v = e.data() + 0x10;
    put_le64(v, 5 | uint64_t(5) << 48);
    put_le32(v + 0x38, directory ? ntfs_name_of_directory : 0);
    v[0x40] = uint8_t(name.size());
    v[0x41] = space;
    for (size_t i = 0; i < name.size(); ++i)
        put_le16(v + 0x42 + 2 * i, name[i]);
    return e;
}

// A block holding `entries` and the last entry, its fixups applied as a
// disk stores them.
std::vector<uint8_t> block(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> b(block_size);
    std::copy_n("INDX", 4, b.begin());
    put_le16(b.data() + 0x04, 0x28);
    put_le16(b.data() + 0x06, uint16_t(block_size / 512 + 1));
    size_t at = 0x40;
    put_le32(b.data() + 0x18, uint32_t(at - 0x18));
    for (const std::vector<uint8_t>& e : entries) {
        std::copy(e.begin(), e.end(), b.begin() + long(at));
        at += e.size();
    }
    put_le16(b.data() + at + 8, 0x10);
    put_le32(b.data() + at + 12, 0x02);
    at += 0x10;
    put_le32(b.data() + 0x1C, uint32_t(at - 0x18));
    put_le16(b.data() + 0x28, 0x0007); // the update sequence number
    for (size_t i = 1; i <= block_size / 512; ++i) {
        std::copy_n(b.begin() + long(i * 512 - 2), 2, b.begin() + long(0x28 + 2 * i));
        put_le16(b.data() + i * 512 - 2, 0x0007);
    }
    return b;
}

} // namespace

// Entries come back with the record each names, its folder and name, and
// whether it is a folder; a torn block, or one claiming another size, gives
// none; an entry running past the block ends the reading there.
TEST(ntfs_index_block, reads_the_entries_of_a_whole_block_only)
{
    const std::vector<uint8_t> trip = entry(70, u"Trip", ntfs_names_win32, true);
    const std::vector<uint8_t> beach = entry(71, u"Beach.png", ntfs_names_win32_and_dos, false);
    std::vector<uint8_t> whole = block({trip, beach});
    ASSERT_EQ(ntfs_index_block_size(whole.data()), block_size);
    const std::optional<std::vector<ntfs_index_entry>> read = read_ntfs_index_block(whole);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].record, 70u);
    EXPECT_EQ(ntfs_reference_record((*read)[0].name.parent), 5u);
    EXPECT_EQ(ntfs_name_units((*read)[0].name.name), u"Trip");
    EXPECT_TRUE((*read)[0].name.flags & ntfs_name_of_directory);
    EXPECT_EQ(ntfs_name_units((*read)[1].name.name), u"Beach.png");
    EXPECT_FALSE((*read)[1].name.flags & ntfs_name_of_directory);

    std::vector<uint8_t> torn = block({trip});
    torn[3 * 512 - 1] ^= 0xFF;
    EXPECT_FALSE(read_ntfs_index_block(torn));
    std::vector<uint8_t> short_block = block({trip});
    short_block.resize(block_size / 2);
    EXPECT_FALSE(read_ntfs_index_block(short_block));

    std::vector<uint8_t> overlong = entry(72, u"Long", ntfs_names_win32, false);
    put_le16(overlong.data() + 8, 0xF000);
    std::vector<uint8_t> cut = block({trip, overlong});
    const std::optional<std::vector<ntfs_index_entry>> until = read_ntfs_index_block(cut);
    ASSERT_TRUE(until);
    EXPECT_EQ(until->size(), 1u);
}
