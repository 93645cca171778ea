#include "damaged_image.h"
#include "platform/volume_naming.h"
#include "platform/volumes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace platform;
using test_support::scratch_dir;

namespace {

std::vector<std::string> names_of(const std::vector<std::string>& images)
{
    test_support::use_disks(images);
    std::vector<std::string> names;
    volumes::find_volumes(names);
    return names;
}

bool make_fat(const std::string& image)
{
    test_support::make_sparse_file(image, 2 << 20);
    return test_support::run("mkfs.fat -F 12 -i 1234ABCD '" + image + "' >/dev/null") == 0;
}

// Bytes without a file system or a partition table: one volume of the whole disk.
bool make_pattern(const std::string& image)
{
    std::vector<uint8_t> bytes(256 << 10);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    test_support::make_sparse_file(image, 0);
    test_support::write_bytes(image, 0, bytes);
    return true;
}

void flip_byte(const std::string& image, uint64_t offset)
{
    test_support::write_bytes(image, offset, {uint8_t(~test_support::read_bytes(image, offset, 1)[0])});
}

struct content_case {
    const char* what;
    std::function<bool(const std::string&)> make;
    uint64_t unseen;  // a byte whose change leaves the volume's identity
    uint64_t telling; // a byte whose change makes it another volume
};

struct volume_names : ::testing::Test {
    void TearDown() override { test_support::use_disks({}); }
};

} // namespace

// A volume is named after its content: its disk moved elsewhere, it keeps
// its name; a clone listed beside it gets a name of its own, the same in
// every listing; a volume whose content changes is another volume.
TEST_F(volume_names, follow_the_content_wherever_it_lies)
{
    if (!test_support::have_program("mkfs.fat"))
        return test_support::skip_missing("mkfs.fat");
    const content_case cases[] = {
        // FAT tables and free counts change with every write; the serial stays.
        {"file system with a serial", make_fat, 0x1000, 0x27},
        {"no file system", make_pattern, 0x20000, 0x100},
    };
    for (const content_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        std::filesystem::create_directory(dir.path() / "moved");
        const std::string first = dir.file("disk.img"), moved = dir.file("moved/renamed.img"),
                          clone = dir.file("clone.img");
        ASSERT_TRUE(c.make(first));
        const std::vector<std::string> alone = names_of({first});
        ASSERT_EQ(alone.size(), 1u);
        const std::string name = alone[0];
        EXPECT_NE(name, volumes::place_name(name));

        std::filesystem::rename(first, moved);
        EXPECT_EQ(names_of({moved}), alone);
        EXPECT_NE(volumes::place_name(name), detail::place_name(first, 0));

        std::filesystem::copy_file(moved, clone);
        const std::vector<std::string> both = names_of({moved, clone});
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(both[0], name);
        EXPECT_NE(both[1], name);
        EXPECT_EQ(names_of({moved, clone}), both);
        EXPECT_EQ(names_of({clone, moved})[0], name);

        flip_byte(clone, c.unseen);
        EXPECT_EQ(names_of({clone}), alone);
        flip_byte(clone, c.telling);
        const std::vector<std::string> changed = names_of({clone});
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_NE(changed[0], name);
        EXPECT_EQ(names_of({moved, clone}), (std::vector<std::string>{name, changed[0]}));
    }
}

// What earlier listings named every volume, after its disk and start, stays
// each volume's place name, and is the name of one whose content cannot be
// read or whose first sectors are all zero, which tell it from no other.
TEST_F(volume_names, a_volume_that_cannot_be_read_is_named_after_its_place)
{
    EXPECT_EQ(detail::place_name("/images/disk.img", 1048576),
              "\\\\?\\Volume{b74fd806-77f4-36f7-9c8b-160f4ece131e}\\");
    EXPECT_EQ(detail::place_name("/dev/sdb1", 0), "\\\\?\\Volume{cf82c9b2-bb18-534b-4ad0-de82ba5f4030}\\");

    if (!test_support::have_program("mkfs.fat"))
        return test_support::skip_missing("mkfs.fat");
    scratch_dir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_TRUE(make_fat(image));
    std::ofstream(dir.file("bad.map")) << test_support::ddrescue_mapfile(2 << 20, {{40, 41}});
    const std::string place = detail::place_name(image, 0);
    const std::vector<std::string> damaged = names_of({image + "@map=" + dir.file("bad.map")});
    EXPECT_EQ(damaged, std::vector<std::string>{place});
    EXPECT_EQ(volumes::place_name(place), place);
    const std::vector<std::string> whole = names_of({image});
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NE(whole[0], place);
    EXPECT_EQ(volumes::place_name(whole[0]), place);

    test_support::write_bytes(image, 0, std::vector<uint8_t>(0x11000));
    EXPECT_EQ(names_of({image}), std::vector<std::string>{place});
}
