// The file-system probe and the FAT driver read boot records through one
// parse and add their own rules. Each row says which of the two accepts a
// record, so a rule that moves between the shared parse and one reader, or
// leaks from one reader to the other, shows here.
#include "fat_image_builder.h"

#include "platform/fs/probe.h"
#include "platform/bytes/little_endian.h"
#include "recovery/fat/fat_volume.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct boot_case {
    const char* name;
    std::function<void(uint8_t* boot)> change;
    bool probe_knows;
    bool driver_mounts; // reads the record as FAT, whatever then fails
};

const boot_case cases[] = {
    {"as built", [](uint8_t*) {}, true, true},
    {"1024-byte sectors", [](uint8_t* b) { platform::put_le16(b + 11, 1024); }, true, true},
    {"4096-byte sectors", [](uint8_t* b) { platform::put_le16(b + 11, 4096); }, true, true},
    // The shared parse refuses these for both.
    {"no reserved sectors", [](uint8_t* b) { platform::put_le16(b + 14, 0); }, false, false},
    {"3 sectors a cluster", [](uint8_t* b) { b[13] = 3; }, false, false},
    {"no FAT", [](uint8_t* b) { b[16] = 0; }, false, false},
    {"FATs of no sectors", [](uint8_t* b) { platform::put_le16(b + 22, 0); }, false, false},
    {"256-byte sectors", [](uint8_t* b) { platform::put_le16(b + 11, 256); }, false, false},
    {"8192-byte sectors", [](uint8_t* b) { platform::put_le16(b + 11, 8192); }, false, false},
    {"1536-byte sectors", [](uint8_t* b) { platform::put_le16(b + 11, 1536); }, false, false},
    {"no room for clusters", [](uint8_t* b) { platform::put_le16(b + 19, 40); }, false, false},
    // The driver's own rules.
    {"three FATs", [](uint8_t* b) { b[16] = 3; }, true, false},
    {"root of part of a sector", [](uint8_t* b) { platform::put_le16(b + 17, 500); }, true, false},
    {"FATs shorter than their clusters", [](uint8_t* b) { platform::put_le16(b + 22, 1); }, true, false},
    // 65,525 clusters make FAT32 for both, which needs an empty fixed root.
    {"65,525 clusters with a fixed root",
     [](uint8_t* b) {
         platform::put_le16(b + 19, 0);
         platform::put_le32(b + 32, 1 + 2 * 256 + 32 + 65525);
         platform::put_le16(b + 22, 256);
     },
     false, false},
    // The probe's own rule: FAT carries no signature but its jump instruction.
    {"no jump instruction", [](uint8_t* b) { b[0] = 0; }, false, true},
};

class fat_boot_record : public ::testing::TestWithParam<boot_case> {
protected:
    // Mounts `image` on `fs`.
    static int mount(const fat_image_builder& image, fat_fs_s& fs)
    {
        platform::memory_source source(image.bytes);
        return f_mount(&fs, source, 0);
    }
};

TEST_P(fat_boot_record, probe_and_driver_each_judge_by_their_rules)
{
    fat_image_builder image(4096, 1, 512);
    GetParam().change(image.boot());

    platform::memory_source volume(image.bytes);
    platform::detail::fs_info info;
    EXPECT_EQ(platform::detail::probe_file_system(volume, info), GetParam().probe_knows);

    fat_fs_s fs{};
    EXPECT_EQ(mount(image, fs) != fat_no_filesystem, GetParam().driver_mounts);
}

// The driver's FAT type around the published boundaries. The builder's FAT
// of 4,096 sectors leaves 512 root entries; a FAT32 record has none.
TEST_F(fat_boot_record, the_driver_takes_the_fat_type_from_the_cluster_count)
{
    const struct {
        uint32_t clusters;
        bool fixed_root;
        uint8_t type;
    } cases[] = {
        {4084, true, fat12}, {4085, true, fat16}, {65524, true, fat16}, {65525, false, fat32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clusters);
        fat_image_builder image(4096, 1, 512);
        uint8_t* b = image.boot();
        platform::put_le16(b + 19, 0);
        if (c.fixed_root) {
            platform::put_le16(b + 22, 256);
            platform::put_le32(b + 32, 1 + 2 * 256 + 32 + c.clusters);
        } else {
            platform::put_le16(b + 17, 0);
            platform::put_le16(b + 22, 0);
            platform::put_le32(b + 36, 512);
            platform::put_le32(b + 44, 2);
            platform::put_le32(b + 32, 1 + 2 * 512 + c.clusters);
        }
        fat_fs_s fs{};
        EXPECT_EQ(mount(image, fs), fat_ok);
        EXPECT_EQ(fs.fat_type, c.type);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, fat_boot_record, ::testing::ValuesIn(cases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(uint8_t(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
