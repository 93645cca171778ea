// The end signatures a scan's walks look for: found where `find` finds them,
// across the edges of the stretches searched, and each stretch searched once
// for all the walks that look there.
#include "counting_source.h"
#include "libcarve/mark_index.h"
#include "libcarve/reader.h"

#include <gtest/gtest.h>

#include <cstring>

using libcarve::mark_index;
using libcarve::reader;
using libcarve_test::counting_source;

TEST(mark_index, finds_what_a_search_finds_from_any_start)
{
    const uint64_t stretch = mark_index::stretch;
    std::vector<uint8_t> bytes(3 * stretch, 'x');
    for (const uint64_t at : {uint64_t(10), stretch - 2, stretch + 100, 2 * stretch + 7})
        std::memcpy(bytes.data() + at, "%%EOF", 5);
    counting_source device(bytes, bytes.size());
    mark_index marks;
    struct walk {
        uint64_t start, from, limit;
    };
    const walk walks[] = {
        {0, 0, bytes.size()},
        {0, 11, bytes.size()},                 // the second mark, across the first edge
        {512, 0, bytes.size() - 512},          // offsets count from the walk's start
        {stretch - 1, 0, 2 * stretch},         // a mark started before the walk is not its own
        {stretch + 200, 0, stretch + 7 + 4},   // the limit cuts the last mark
        {0, 2 * stretch + 8, bytes.size()},    // none left
    };
    for (const walk& w : walks) {
        SCOPED_TRACE(testing::Message() << w.start << " " << w.from << " " << w.limit);
        reader plain(device, w.start, w.limit);
        reader shared(device, w.start, w.limit);
        shared.use_marks(&marks);
        EXPECT_EQ(shared.find_mark(w.from, "%%EOF"), plain.find(w.from, "%%EOF"));
    }
}

TEST(mark_index, walks_that_look_for_a_missing_end_search_each_stretch_once)
{
    const std::vector<uint8_t> bytes(4 * mark_index::stretch, 'x');
    counting_source device(bytes, bytes.size());
    mark_index marks;
    for (const uint64_t start : {0, 512, 4096, 100000}) {
        reader r(device, start, bytes.size() - start);
        r.use_marks(&marks);
        EXPECT_EQ(r.find_mark(0, "%%EOF"), reader::npos);
    }
    EXPECT_LT(device.read_so_far, bytes.size() + 4096);
}
