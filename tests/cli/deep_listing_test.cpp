// A crafted FAT volume of 20,000 nested deleted folders: the listing is
// written folder by folder, each path made once from its parent's, so that
// it takes little memory however deep the tree.
#include "fat_image_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

TEST(deep_listing, twenty_thousand_nested_folders_are_listed_in_little_memory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory makes the memory limit meaningless";
#endif
    constexpr uint32_t depth = 20000;
    test_support::scratch_dir dir;
    const std::string image = dir.file("deep.img");
    deleted_folder_chain(depth).save(image);
    std::string deepest;
    for (uint32_t level = 0; level < depth; ++level)
        deepest += "/#";
    const struct {
        const char* options;
        std::string deepest_folder;
    } rows[] = {
        {"", "\n" + deepest + "\n"},
        {"--json", "\"path\": \"" + deepest + "\"\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.options);
        // Only the end of the listing is kept: its text grows with the
        // square of the depth, and that is no fault.
        const std::string end = test_support::output_of("{ ZORVANE_DISKS='" + image + "' '" ZORVANE_CLI "' scan 1 " +
                                                        r.options + " 2>/dev/null; echo \"exit $?\"; } | tail -n 30");
        EXPECT_NE(end.find(r.deepest_folder), std::string::npos);
        EXPECT_NE(end.find("#.TXT"), std::string::npos);
        EXPECT_NE(end.find("\nexit 0\n"), std::string::npos) << end.substr(end.size() - std::min<size_t>(end.size(), 200));
    }
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 512 * 1024) << "KiB at the peak of one scan";
}
