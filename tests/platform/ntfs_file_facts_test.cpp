// What one MFT record says of its file, read from the record alone: the
// system files of a volume made by mkntfs, checked against what The Sleuth
// Kit's istat says of the same records, and records torn or cut short.
#include "platform/bytes/little_endian.h"
#include "platform/fs/ntfs_boot_sector.h"
#include "platform/fs/ntfs_file_facts.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using platform::ntfs_file_facts;
using test_support::scratch_dir;

namespace {

using bytes = std::vector<uint8_t>;

struct mkntfs_volume {
    scratch_dir dir;
    std::string image = dir.file("ntfs.img");
    platform::ntfs_boot_sector boot;

    bool make()
    {
        test_support::make_sparse_file(image, 16 << 20);
        if (test_support::run("mkntfs -F -Q -q '" + image + "' >/dev/null 2>&1") != 0)
            return false;
        const std::optional<platform::ntfs_boot_sector> b =
            platform::parse_ntfs_boot_sector(test_support::read_bytes(image, 0, 512).data());
        if (b)
            boot = *b;
        return b.has_value();
    }

    uint64_t record_offset(uint64_t number) const
    {
        return boot.mft_cluster * boot.cluster_bytes + number * boot.record_bytes;
    }

    // Record `number` with its fixups undone, as a reader finds it anywhere on the disk.
    bytes record(uint64_t number) const
    {
        bytes r = test_support::read_bytes(image, record_offset(number), boot.record_bytes);
        EXPECT_TRUE(platform::open_ntfs_record(r)) << number;
        return r;
    }
};

// The unnamed $DATA istat lists for record `number`: resident or not, its
// size, and the first cluster of a non-resident one.
std::optional<ntfs_file_facts::data_facts> istat_data(const std::string& image, uint64_t number)
{
    std::istringstream lines(
        test_support::output_of("istat -f ntfs '" + image + "' " + std::to_string(number)));
    const std::regex data_line(R"(Type: \$DATA .*Name: N/A\s+(Non-Resident|Resident)\s+size: (\d+))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, data_line))
            continue;
        ntfs_file_facts::data_facts d;
        d.resident = m[1] == "Resident";
        d.size = std::stoull(m[2]);
        if (!d.resident && std::getline(lines, line))
            d.first_lcn = std::stoll(line);
        return d;
    }
    return std::nullopt;
}

// Where `record`'s first attribute of `type` starts, and where its value
// starts when it is resident (mkntfs names none of them).
size_t attribute_offset(const bytes& record, uint32_t type)
{
    size_t at = platform::le16(&record[0x14]);
    while (platform::le32(&record[at]) != type)
        at += platform::le32(&record[at + 4]);
    return at;
}
size_t value_offset(const bytes& record, uint32_t type)
{
    const size_t at = attribute_offset(record, type);
    return at + platform::le16(&record[at + 0x14]);
}

// Stores $UpCase's 32 clusters as two runs, the second half first, so that
// its first cluster is not the lowest it holds.
void fragment_upcase(const mkntfs_volume& v)
{
    const uint64_t upcase = 10;
    bytes stored = test_support::read_bytes(v.image, v.record_offset(upcase), v.boot.record_bytes);
    const size_t data = attribute_offset(stored, platform::ntfs_attr_data);
    const size_t runs = data + platform::le16(&stored[data + 0x20]);
    ASSERT_EQ(stored[runs], 0x21);
    ASSERT_EQ(stored[runs + 1], 32);
    const uint16_t second_half = uint16_t(platform::le16(&stored[runs + 2]) + 16);
    const bytes two_runs{0x21, 0x10, uint8_t(second_half), uint8_t(second_half >> 8), 0x11, 0x10, 0xF0, 0x00};
    test_support::write_bytes(v.image, v.record_offset(upcase) + runs, two_runs);
}

} // namespace

TEST(ntfs_file_facts, system_files_of_mkntfs_match_istat)
{
    if (const std::string tool = test_support::missing_program({"mkntfs", "istat"}); !tool.empty())
        return test_support::skip_missing(tool);
    mkntfs_volume v;
    ASSERT_TRUE(v.make());
    fragment_upcase(v);
    const struct {
        uint32_t number;
        std::u16string name;
        bool directory;
    } rows[] = {
        {0, u"$MFT", false},     {1, u"$MFTMirr", false}, {2, u"$LogFile", false}, {3, u"$Volume", false},
        {4, u"$AttrDef", false}, {5, u".", true},         {6, u"$Bitmap", false},  {7, u"$Boot", false},
        {8, u"$BadClus", false}, {9, u"$Secure", false},  {10, u"$UpCase", false}, {11, u"$Extend", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        const std::optional<ntfs_file_facts> f = platform::read_ntfs_file_facts(v.record(row.number));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, row.number);
        EXPECT_TRUE(f->in_use);
        EXPECT_EQ(f->directory, row.directory);
        ASSERT_TRUE(f->name);
        EXPECT_TRUE(f->name->name == row.name);
        EXPECT_EQ(f->name->parent, 5u);
        EXPECT_EQ(f->name->space, platform::ntfs_names_win32_and_dos);
        EXPECT_NE(f->times.created, 0u);
        EXPECT_GE(f->times.modified, f->times.created);

        const auto expected = istat_data(v.image, row.number);
        ASSERT_EQ(f->data.has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(f->data->resident, expected->resident);
            EXPECT_EQ(f->data->size, expected->size);
            EXPECT_EQ(f->data->first_lcn, expected->first_lcn);
        }
    }
    // The boot sector agrees on where the MFT and its copy start.
    EXPECT_EQ(platform::read_ntfs_file_facts(v.record(0))->data->first_lcn, int64_t(v.boot.mft_cluster));
    EXPECT_EQ(platform::read_ntfs_file_facts(v.record(1))->data->first_lcn,
              int64_t(v.boot.mft_mirror_cluster));
}

TEST(ntfs_file_facts, times_are_the_standard_information_else_the_name)
{
    if (const std::string tool = test_support::missing_program({"mkntfs"}); !tool.empty())
        return test_support::skip_missing(tool);
    mkntfs_volume v;
    ASSERT_TRUE(v.make());
    bytes r = v.record(7);
    const size_t si = value_offset(r, platform::ntfs_attr_standard_information);
    const size_t name = value_offset(r, platform::ntfs_attr_file_name);
    for (size_t field = 0; field < 4; ++field) {
        r[si + 8 * field] = uint8_t(0x10 + field); // mkntfs writes the same times into both
        r[name + 8 + 8 * field] = uint8_t(0x20 + field);
    }
    const auto times = [](const bytes& record) {
        const platform::ntfs_times t = platform::read_ntfs_file_facts(record)->times;
        return std::vector<uint64_t>{t.created, t.modified, t.mft_changed, t.accessed};
    };
    const auto low_bytes = [](std::vector<uint64_t> t) {
        for (uint64_t& v : t)
            v &= 0xFF;
        return t;
    };
    EXPECT_EQ(low_bytes(times(r)), (std::vector<uint64_t>{0x10, 0x11, 0x12, 0x13}));
    r[attribute_offset(r, platform::ntfs_attr_standard_information)] = 0x40; // now an $OBJECT_ID
    EXPECT_EQ(low_bytes(times(r)), (std::vector<uint64_t>{0x20, 0x21, 0x22, 0x23}));
}

// Every damage leaves the facts that still stand and never reads outside
// the record; ASan and the fuzz target watch the reads.
TEST(ntfs_file_facts, torn_and_overlong_records)
{
    if (const std::string tool = test_support::missing_program({"mkntfs"}); !tool.empty())
        return test_support::skip_missing(tool);
    mkntfs_volume v;
    ASSERT_TRUE(v.make());
    const bytes good = v.record(0);
    const size_t name = value_offset(good, platform::ntfs_attr_file_name);
    const size_t name_attribute = attribute_offset(good, platform::ntfs_attr_file_name);
    const size_t data = attribute_offset(good, platform::ntfs_attr_data);

    constexpr size_t none = SIZE_MAX;
    const struct {
        const char* what;
        size_t at; // where a 16-bit value is written, or none
        uint16_t value;
        size_t cut; // the length the record is cut to, or none
        bool facts, named, with_data;
    } cases[] = {
        {"whole", none, 0, none, true, true, true},
        {"cut inside the header", none, 0, 0x20, false, false, false},
        {"cut to nothing", none, 0, 0, false, false, false},
        {"cut inside the name", none, 0, name + 0x30, true, false, false},
        {"not a FILE record", 0, 0x4942, none, false, false, false},
        {"attributes past the bytes in use", 0x18, 0x30, none, false, false, false},
        {"bytes in use past the record", 0x1A, 0x7FFF, none, true, true, true},
        {"name attribute longer than the record", name_attribute + 4, 0xFFF0, none, true, false, false},
        {"name longer than its value", name + 0x40, 0xFF, none, true, false, true},
        {"non-resident attribute shorter than its header, at the record's end", data + 4, 0x18, data + 0x18,
         true, true, false},
        {"run list offset past its attribute", data + 0x20, 0x400, none, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes damaged = good;
        if (c.at != none) {
            damaged[c.at] = uint8_t(c.value);
            damaged[c.at + 1] = uint8_t(c.value >> 8);
        }
        if (c.cut != none)
            damaged.resize(c.cut);
        const std::optional<ntfs_file_facts> f = platform::read_ntfs_file_facts(damaged);
        ASSERT_EQ(f.has_value(), c.facts);
        if (!f)
            continue;
        EXPECT_EQ(f->name.has_value(), c.named);
        EXPECT_EQ(f->data.has_value(), c.with_data);
    }
}
