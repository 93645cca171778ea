// The samples cover every carver of the library's own list, so a carver
// added without a sample is caught here.
#include "libcarve/carver.h"
#include "samples.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using libcarve_test::sample;
using libcarve_test::samples;

TEST(samples, every_carver_has_one)
{
    if (samples().empty())
        return test_support::skip_missing("python3");
    std::map<const libcarve::carver*, std::string> first_sample;
    for (const sample& s : samples())
        if (const libcarve::carver* c = libcarve_test::carver_for(s.bytes))
            first_sample.emplace(c, s.name);
    for (const libcarve::carver* c : libcarve::all_carvers())
        EXPECT_TRUE(first_sample.count(c)) << "no sample of the " << c->name << " carver in make_samples.py";
}
