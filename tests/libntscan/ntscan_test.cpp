// The four library operations on disk images through the image backend.
#include "libntscan/ntscan.h"
#include "ntfs_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace ntscan;
using ntfs_fixture::bytes;
using ntfs_fixture::reference;
namespace ts = test_support;

namespace {

bytes random_bytes(size_t n)
{
    std::mt19937 random(11);
    bytes b(n);
    for (auto& c : b) c = uint8_t(random());
    return b;
}

// A volume with one live and one deleted non-resident file.
bytes small_volume(uint32_t sector, const bytes& content)
{
    // Geometry in order: the sector size, 4096-byte clusters, records of 4096 bytes on 4096-byte
    // sectors and 1024 otherwise, 256 clusters and 40 MFT records. Those 40 are the total that the
    // scan later reports.
    ntfs_fixture::volume v({sector, 4096, sector == 4096 ? 4096u : 1024u, 256, 40});
    // The content fills four clusters (3 * 4096 + 5 bytes), so the deleted file at c..c+3 and the
    // live one at c+10..c+13 never share a cluster.
    uint64_t c = v.first_free_cluster();
    // Flags 0x2 without the in-use bit make record 30 a deleted directory under the root (record
    // 5, sequence 5).
    v.put(30, ntfs_fixture::record(0x2, 2).standard_information(1, 2).file_name(reference(5, 5), u"old dir"));
    v.add_file(31, 30, u"lost.bin", content, int64_t(c), true);
    v.add_file(32, 5, u"kept.bin", content, int64_t(c + 10));
    return v.build();
}

// An MBR disk whose partition 2 holds `volume` at 1 MiB.
void write_mbr_disk(const std::string& path, const bytes& volume)
{
    // Only the second of the four 16-byte entries at 446 is filled, so partition 2 exists and
    // partition 1 is empty. It holds type byte 0x07, then the start and the sector count as
    // little-endian 32-bit values.
    bytes mbr(512);
    uint8_t* e = &mbr[446 + 16];
    e[4] = 0x07;
    // A start of 2048 sectors of 512 bytes puts the volume at 1 MiB; the count rounds the volume
    // size down to whole sectors.
    uint32_t start = 2048, sectors = uint32_t(volume.size() / 512);
    for (int i = 0; i < 4; ++i) e[8 + i] = uint8_t(start >> 8 * i), e[12 + i] = uint8_t(sectors >> 8 * i);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    // The file leaves 2048 spare sectors after the partition, and every byte not written below
    // stays zero.
    ts::make_sparse_file(path, (start + sectors + 2048) * 512ull);
    ts::write_bytes(path, 0, mbr);
    ts::write_bytes(path, start * 512ull, volume);
}

struct scanned {
    std::map<int64_t, ntfs_entry_s> entries;
    int64_t total = 0;
    uint32_t last_c3 = 0;
};

// The total is read before iterating and c3 after the last entry, where the test expects it to
// equal the total; an id seen twice keeps its last entry.
scanned scan(ntfs_scan_context_s& ctx)
{
    scanned s;
    s.total = ctx.total;
    ntfs_entry_s e;
    while (ntfs_scan_next(&ctx, &e)) s.entries[e.id] = e;
    s.last_c3 = ctx.c3;
    return s;
}

class ntscan_library : public testing::Test {
protected:
    void SetUp() override
    {
        // Five bytes past three clusters leave the last cluster partly used, so extraction must
        // cut the output at the file's size.
        content = random_bytes(3 * 4096 + 5);
        disk0 = dir.file("disk0.img");
        write_mbr_disk(disk0, small_volume(512, content));
        std::string zeros = dir.file("zeros.img");
        // A megabyte of zeros behind a valid MBR gives the not-NTFS case.
        write_mbr_disk(zeros, bytes(1 << 20));
        // The disks stand in order for hda, hdb and hdc, as the table in
        // startup_resolves_the_device_name expects; the empty third name gives a drive with no
        // device.
        ts::use_disks({disk0, zeros, ""});
    }
    void TearDown() override
    {
        // Tests that release the context themselves leave open at zero, so this skips a second
        // release.
        if (ctx.open) ntfs_scan_release(&ctx);
    }
    ts::scratch_dir dir;
    std::string disk0;
    bytes content;
    ntfs_scan_context_s ctx{};
};

} // namespace

TEST_F(ntscan_library, startup_resolves_the_device_name)
{
    struct row { const char* name; int result; };
    // Only lowercase /dev/hdXN names ending in a partition digit pass the name check. The other
    // rows tell apart a missing partition, a missing drive and a volume that is not NTFS.
    const row rows[] = {
        {"/dev/hda2", 0},
        {"/dev/hda1", error_no_device},
        {"/dev/hdb2", error_not_ntfs},
        {"/dev/hdc1", error_no_device},
        {"/dev/hdd1", error_no_device},
        {"/dev/hda", error_bad_name},
        {"/dev/sda2", error_bad_name},
        {"/dev/hda2x", error_bad_name},
        {"/dev/hdA2", error_bad_name},
        {"hda2", error_bad_name},
        {nullptr, error_bad_name},
    };
    for (const row& r : rows) {
        ntfs_scan_context_s c{};
        EXPECT_EQ(ntfs_scan_startup(r.name, &c), r.result) << (r.name ? r.name : "null");
        // open must be set exactly when startup returns 0.
        EXPECT_EQ(c.open != 0, r.result == 0);
        if (c.open) ntfs_scan_release(&c);
    }
}

TEST_F(ntscan_library, scan_extract_and_release)
{
    ASSERT_EQ(ntfs_scan_startup("/dev/hda2", &ctx), 0);
    EXPECT_NE(ctx.open, 0);
    scanned s = scan(ctx);
    EXPECT_EQ(s.total, 40);
    EXPECT_EQ(int64_t(s.last_c3), s.total); // progress reaches 1
    EXPECT_EQ(ctx.c1 + ctx.c2, 0u);
    ASSERT_TRUE(s.entries.count(30) && s.entries.count(31) && s.entries.count(32));
    EXPECT_EQ(s.entries[30].flags, uint32_t(entry_directory | entry_deleted));
    EXPECT_EQ(s.entries[31].flags, uint32_t(entry_file | entry_deleted));
    EXPECT_EQ(s.entries[31].parent, 30);
    EXPECT_EQ(std::u16string(s.entries[31].name), u"lost.bin");

    // Starting at -1 shows that each call really writes the share.
    int32_t share = -1;
    std::string out = dir.file("lost.bin");
    ts::make_sparse_file(out, 50000); // truncated by the extraction
    EXPECT_EQ(ntfs_scan_extract(&ctx, 31, out.c_str(), &share), 0);
    EXPECT_EQ(ts::read_file(out), content);
    // The deleted file gets 100 because its clusters are free; the live file below gets 0 because
    // its clusters are in use.
    EXPECT_EQ(share, 100);
    EXPECT_EQ(ntfs_scan_extract(&ctx, 32, out.c_str(), &share), 0);
    EXPECT_EQ(ts::read_file(out), content);
    EXPECT_EQ(share, 0);
    // A directory, an out-of-range record, a negative record and an output path in a missing
    // folder each fail with a negative result.
    EXPECT_LT(ntfs_scan_extract(&ctx, 30, out.c_str(), &share), 0);
    EXPECT_LT(ntfs_scan_extract(&ctx, 1 << 30, out.c_str(), &share), 0);
    EXPECT_LT(ntfs_scan_extract(&ctx, -1, out.c_str(), &share), 0);
    EXPECT_LT(ntfs_scan_extract(&ctx, 31, dir.file("no/such/folder").c_str(), &share), 0);
    // The same shares without writing anything.
    for (auto [record, expected] : {std::pair{31, 100}, std::pair{32, 0}}) {
        share = -1;
        EXPECT_EQ(ntfs_scan_free_share(&ctx, record, &share), 0);
        EXPECT_EQ(share, expected);
    }
    EXPECT_LT(ntfs_scan_free_share(&ctx, 30, &share), 0);

    // A second startup on the open context releases the first scan.
    ASSERT_EQ(ntfs_scan_startup("/dev/hda2", &ctx), 0);
    // Rescanning the restarted context finds as many entries as the first scan.
    EXPECT_EQ(scan(ctx).entries.size(), s.entries.size());
    EXPECT_EQ(ntfs_scan_release(&ctx), 0);
    EXPECT_EQ(ctx.open, 0);
    ntfs_entry_s e;
    // After release, next yields nothing and extract fails.
    EXPECT_EQ(ntfs_scan_next(&ctx, &e), 0);
    EXPECT_LT(ntfs_scan_extract(&ctx, 31, out.c_str(), &share), 0);
}

// A volume handed over as bytes scans as the one named by its disk does.
TEST_F(ntscan_library, a_volume_in_memory_scans_as_by_its_name)
{
    const bytes volume = small_volume(512, content);
    // The span views `volume`, which must outlive the source; these bytes are the bare volume with
    // no MBR in front.
    auto source = std::make_unique<platform::memory_source>(std::span<const uint8_t>(volume));
    ASSERT_EQ(ntfs_scan_startup(std::move(source), &ctx), 0);
    const scanned s = scan(ctx);
    ASSERT_TRUE(s.entries.count(31));
    int32_t share = 0;
    const std::string out = dir.file("out");
    EXPECT_EQ(ntfs_scan_extract(&ctx, 31, out.c_str(), &share), 0);
    EXPECT_EQ(ts::read_file(out), content);
    EXPECT_EQ(ntfs_scan_release(&ctx), 0);
    // An empty source reports no device rather than a bad name.
    EXPECT_EQ(ntfs_scan_startup(std::unique_ptr<platform::byte_source>(), &ctx), error_no_device);
}

TEST_F(ntscan_library, disk_of4096_byte_sectors)
{
    std::string image = dir.file("4k.img");
    bytes volume = small_volume(4096, content);
    // The volume is written with no partition table and named with an @4096 suffix, and startup
    // reaches it as partition 1.
    ts::make_sparse_file(image, volume.size());
    ts::write_bytes(image, 0, volume);
    ts::use_disks({image + "@4096"});
    ASSERT_EQ(ntfs_scan_startup("/dev/hda1", &ctx), 0);
    scanned s = scan(ctx);
    ASSERT_TRUE(s.entries.count(31));
    int32_t share = 0;
    std::string out = dir.file("out");
    EXPECT_EQ(ntfs_scan_extract(&ctx, 31, out.c_str(), &share), 0);
    EXPECT_EQ(ts::read_file(out), content);
}
