// Archives of many members: each member's header is itself a candidate of
// the archive's type, and a walk from it follows the same chain. Once a walk
// has passed it, a walk from there ends at once and finds nothing, whether
// the archive was whole (no "rest of the archive" file) or cut (no walk of
// the rest from every member).
#include "counting_source.h"
#include "libcarve/chain_links.h"
#include "libcarve/carver.h"
#include "samples.h"

#include <gtest/gtest.h>

using namespace libcarve;
using libcarve_test::carver_for;
using libcarve_test::junk;

namespace {

std::vector<uint8_t> tar_of(int members, size_t member_size)
{
    libcarve_test::tar_members list;
    for (int i = 0; i < members; ++i)
        list.push_back({"member" + std::to_string(i), junk(member_size, uint32_t(i))});
    return libcarve_test::ustar(list);
}

found_file walk_from(const std::vector<uint8_t>& device, uint64_t start, chain_links& links, uint64_t& read)
{
    const std::vector<uint8_t> head(device.begin() + ptrdiff_t(start),
                                    device.begin() + ptrdiff_t(std::min<uint64_t>(start + 4096, device.size())));
    const carver* c = carver_for(head);
    EXPECT_NE(c, nullptr);
    if (!c)
        return {};
    libcarve_test::counting_source source(device, device.size());
    reader r(source, start, device.size() - start);
    r.use_links(&links, c);
    const found_file file = carve_one(*c, r);
    read = source.read_so_far;
    return file;
}

} // namespace

TEST(chain_links, a_member_an_earlier_walk_passed_is_no_start_of_a_file)
{
    const std::vector<uint8_t> whole = tar_of(200, 3000);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2 + 100));
    const uint64_t member = 10 * (512 + 3072); // the eleventh member's header
    struct archive {
        const char* what;
        const std::vector<uint8_t>& bytes;
        uint64_t size_from_start;
    };
    for (const archive& a : {archive{"whole", whole, whole.size()}, archive{"cut", cut, 0}}) {
        SCOPED_TRACE(a.what);
        chain_links links;
        uint64_t read = 0;
        EXPECT_EQ(walk_from(a.bytes, 0, links, read).size, a.size_from_start);
        EXPECT_EQ(walk_from(a.bytes, member, links, read).size, 0u);
        EXPECT_LE(read, 4096u); // its own header, not the members after it
    }
    // Alone, the walk from the member does follow the chain.
    chain_links fresh;
    uint64_t read = 0;
    EXPECT_EQ(walk_from(whole, member, fresh, read).size, whole.size() - member);
    EXPECT_GT(read, whole.size() / 2);
}
