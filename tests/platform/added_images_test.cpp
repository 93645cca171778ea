// An image added while the program runs: numbered after the disks there
// were, its volumes after theirs, each call answered by the backend that
// listed the disk; an image that does not open is refused and adds nothing.
#include "platform/device_table.h"
#include "platform/image_backend.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using test_support::scratch_dir;

struct added_images : ::testing::Test {
    scratch_dir dir;
    void TearDown() override { test_support::use_disks({}); }
};

} // namespace

TEST_F(added_images, follow_the_disks_there_were_and_answer_for_their_own)
{
    if (!test_support::have_program("mkfs.fat"))
        return test_support::skip_missing("mkfs.fat");
    const std::string there = dir.file("there.img");
    const std::string added = dir.file("added.img");
    test_support::make_sparse_file(there, 8 << 20);
    test_support::make_sparse_file(added, 64 << 20);
    ASSERT_EQ(test_support::run("mkfs.fat -F 32 -n ADDED '" + added + "' >/dev/null"), 0);
    test_support::use_disks({there});

    EXPECT_EQ(platform::add_disk_image(added), "");
    const auto backend = platform::current_backend();
    const std::vector<platform::disk_entry> disks = backend->disks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[1].backing, added);
    uint64_t size = 0;
    EXPECT_TRUE(backend->disk_size(disks[1], size));
    EXPECT_EQ(size, uint64_t(64 << 20));

    const std::vector<platform::volume_entry> volumes = backend->volumes();
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].disk_number, 0u);
    EXPECT_EQ(volumes[1].disk_number, 1u);
    EXPECT_EQ(volumes[1].device_name, "\\Device\\HarddiskVolume2");
    platform::detail::fs_info info;
    ASSERT_TRUE(backend->file_system(volumes[1], info));
    EXPECT_EQ(info.label, "ADDED");
    EXPECT_FALSE(backend->file_system(volumes[0], info)) << "the blank disk beneath";

    // Listing the disks again keeps it.
    platform::relist_disks();
    EXPECT_EQ(platform::current_backend()->disks().size(), 2u);
}

TEST_F(added_images, that_does_not_open_is_refused_and_adds_nothing)
{
    const std::string there = dir.file("there.img");
    test_support::make_sparse_file(there, 1 << 20);
    test_support::use_disks({there});
    const std::string why = platform::add_disk_image(dir.file("absent.img"));
    EXPECT_NE(why.find("absent.img"), std::string::npos) << why;
    EXPECT_EQ(platform::current_backend()->disks().size(), 1u);
}
