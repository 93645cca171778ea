#include "platform/job_checkpoint.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

// A state comes back as saved, version and count included, to a job of its
// kind and of the same or a later version; any other file is refused with
// the reason, and no file at all is no state and no error.
TEST(job_checkpoint, gives_back_only_a_state_of_its_own_kind_and_a_known_version)
{
    test_support::scratch_dir dir;
    const std::string path = dir.file("search.state");
    std::string error;
    EXPECT_FALSE(job_checkpoint(path, "partitions", 1).load(error));
    EXPECT_EQ(error, "");

    const std::string records("\x01\x00\xff records", 10);
    ASSERT_EQ(job_checkpoint(path, "partitions", 1).save(3, records), "");
    for (uint32_t reader_version : {1u, 2u}) {
        const std::optional<job_state> kept = job_checkpoint(path, "partitions", reader_version).load(error);
        ASSERT_TRUE(kept) << error;
        EXPECT_EQ(kept->version, 1u);
        EXPECT_EQ(kept->count, 3u);
        EXPECT_EQ(kept->records, records);
    }

    struct refused {
        const char* name;
        std::string kind;
        uint32_t version;
        std::string content; // written over the file first, when not empty
        std::string why;
    } cases[] = {
        {"another job's", "deep scan", 1, "", "is not a state file of this job"},
        {"a later version's", "partitions", 0, "", "was kept by a later version"},
        {"cut inside its header", "partitions", 1, "ZORVSTATpartitions", "is not a state file of this job"},
        {"not a state at all", "partitions", 1, std::string(64, 'x'), "is not a state file of this job"},
    };
    for (const refused& c : cases) {
        if (!c.content.empty())
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_FALSE(job_checkpoint(path, c.kind, c.version).load(error)) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    }
}
