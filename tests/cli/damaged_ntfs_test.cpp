// NTFS volumes the command line still reads: one cut short by its partition
// and one whose first sector is lost, holding deleted files inside the cut,
// across it and past it, one partly reused and one with a crafted hole of
// 2^40 clusters.
#include "cli_runner.h"
#include "ntfs_builder.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

using ntfs_fixture::bytes;
using test_support::scratch_dir;

namespace {

struct damaged_ntfs : ::testing::Test {
    scratch_dir dir;
    std::vector<std::string> disks;
    bytes inside = test_content(3 * 4096, 1), across = test_content(4 * 4096, 2), beyond = test_content(100, 3);

    static bytes test_content(size_t size, uint8_t seed)
    {
        bytes b(size);
        for (size_t i = 0; i < size; ++i)
            b[i] = uint8_t(i * seed + i / 509);
        return b;
    }

    // Volume 1 is cut to its first 128 of 256 clusters; volume 2 is whole
    // but for its first sector.
    void SetUp() override
    {
        ntfs_fixture::volume v({512, 4096, 1024, 256, 32});
        v.set_mirror(100);
        v.add_file(24, 5, u"inside.bin", inside, 40, true);
        v.add_file(25, 5, u"across.bin", across, 126, true);
        v.add_file(26, 5, u"beyond.bin", beyond, 200, true);
        v.add_file(27, 5, u"reused.bin", bytes(4 * 4096, 'r'), 60, true);
        v.mark_used(62, 2);
        constexpr uint64_t hole = uint64_t(1) << 40;
        v.put(28, ntfs_fixture::record(0, 2).file_name(ntfs_fixture::reference(5, 5), u"vast.bin")
                      .non_resident(0x80, {{70, 1}, {-1, hole}}, (hole + 1) * 4096, 0, 0, 0x8000));
        v.mark_used(70, 1);
        bytes volume = v.build();
        disks = {dir.file("1-cut.img"), dir.file("2-blank.img")}; // volumes go by path
        write_disk(disks[0], ntfs_fixture::mbr_disk(volume, 128 * 4096));
        std::fill(volume.begin(), volume.begin() + 512, 0);
        write_disk(disks[1], ntfs_fixture::mbr_disk(volume, volume.size()));
    }

    static void write_disk(const std::string& path, const bytes& disk)
    {
        test_support::make_sparse_file(path, disk.size());
        test_support::write_bytes(path, 0, disk);
    }

    cli_result cli(const QStringList& arguments) const { return run_cli(arguments, disks); }
};

} // namespace

TEST_F(damaged_ntfs, both_volumes_are_scanned_by_the_ntfs_engine_with_their_shares_left)
{
    // The shares come from the bitmap alone: the hole counts as zeros still
    // to be had, and the 4 PiB it spans are never read.
    const std::map<QString, int> expected{{"inside.bin", 100}, {"across.bin", 100}, {"beyond.bin", 100},
                                          {"reused.bin", 50},  {"vast.bin", 99}};
    for (const char* volume : {"1", "2"}) {
        SCOPED_TRACE(volume);
        const cli_result r = cli({"scan", volume, "--json"});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        const QJsonObject scan = r.json().object();
        EXPECT_EQ(scan["engine"].toString(), "ntfs");
        std::map<QString, int> shares;
        for (const QJsonValue& folder : scan["folders"].toArray())
            for (const QJsonValue& row : folder["files"].toArray())
                shares[row["name"].toString()] = row["recoverable"].toInt(-1);
        EXPECT_EQ(shares, expected);
    }
}

TEST_F(damaged_ntfs, recover_writes_what_can_be_read_and_names_the_damaged_files)
{
    bytes across_kept(across.begin(), across.begin() + 2 * 4096);
    across_kept.resize(across.size(), 0);
    const struct {
        const char* volume;
        int status;
        const char* summary;
        bool across_damaged;
        std::map<std::string, bytes> files;
    } rows[] = {
        {"1", 3, "recovered 2 of 3 files", true, {{"inside.bin", inside}, {"across.bin", across_kept}}},
        {"2", 0, "recovered 3 of 3 files", false,
         {{"inside.bin", inside}, {"across.bin", across}, {"beyond.bin", beyond}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.volume);
        scratch_dir out;
        const cli_result result = cli({"recover", r.volume, "--id", "24", "--id", "25", "--id", "26", "--to",
                                       QString::fromStdString(out.path().string())});
        EXPECT_EQ(result.status, r.status) << result.err.constData();
        EXPECT_TRUE(result.out.contains(r.summary)) << result.out.constData();
        EXPECT_EQ(result.out.contains("damaged: /across.bin (id 25)"), r.across_damaged) << result.out.constData();
        for (const auto& [name, content] : r.files)
            EXPECT_TRUE(test_support::read_file(out.file(name)) == content) << name;
    }
}
