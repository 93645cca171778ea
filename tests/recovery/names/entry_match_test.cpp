// The one rule that ties a carved file to an entry of FAT, exFAT or NTFS:
// the entry's data starts where the file does, their sizes agree, and no
// other agreeing entry names it otherwise.
#include "recovery/names/entry_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct entry {
    uint64_t first;
    uint64_t size;
    const char16_t* name;
    uint64_t parent; // stands for its folder
};

TEST(entry_match, sizes_agree_and_no_other_entry_disagrees)
{
    constexpr uint64_t cluster_size = 4096, carved_size = 10000; // three clusters
    const struct {
        const char* what;
        std::vector<entry> entries;
        const char16_t* named; // nullptr: nothing
    } cases[] = {
        {"the same size", {{7, 10000, u"a.jpg", 1}}, u"a.jpg"},
        {"more bytes in as many clusters", {{7, 12288, u"a.jpg", 1}}, u"a.jpg"},
        {"fewer bytes than carved", {{7, 100, u"a.jpg", 1}}, u"a.jpg"},
        {"more clusters than carved", {{7, 12289, u"a.jpg", 1}}, nullptr},
        {"no size", {{7, 0, u"a.jpg", 1}}, nullptr},
        {"another cluster", {{8, 10000, u"a.jpg", 1}}, nullptr},
        {"two that agree on all", {{7, 10000, u"a.jpg", 1}, {7, 9000, u"a.jpg", 1}}, u"a.jpg"},
        {"two names", {{7, 10000, u"a.jpg", 1}, {7, 10000, u"b.jpg", 1}}, nullptr},
        {"two folders", {{7, 10000, u"a.jpg", 1}, {7, 10000, u"a.jpg", 2}}, nullptr},
        {"the other's size disagrees", {{7, 20000, u"b.jpg", 1}, {7, 10000, u"a.jpg", 1}}, u"a.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        names::remnant_index found;
        for (const entry& e : c.entries) {
            names::remnant r;
            r.first = e.first;
            r.size = e.size;
            r.parent = e.parent;
            found.add(r, e.name);
        }
        names::entries_by_cluster by_cluster;
        for (const names::remnant& r : found.entries())
            by_cluster.emplace(r.first, &r);
        const names::remnant* match = names::matching_entry(
            by_cluster, 7, carved_size, cluster_size, found,
            [](const names::remnant& a, const names::remnant& b) { return a.parent == b.parent; });
        if (!c.named) {
            EXPECT_EQ(match, nullptr);
            continue;
        }
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(found.name(*match), std::u16string_view(c.named));
    }
}

} // namespace
