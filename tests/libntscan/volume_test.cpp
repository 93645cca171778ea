// Scanning and extracting hand-built volumes held in memory.
#include "libntscan/extract.h"
#include "libntscan/mft_scan.h"
#include "libntscan/ntfs_volume.h"
#include "libntscan/cluster_bitmap.h"
#include "ntfs_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <random>

using namespace ntscan;
using platform::byte_source;
using platform::memory_source;
using ntfs_fixture::bytes;
using ntfs_fixture::reference;

namespace {

// Keeps what it is given; long runs of zeros are only counted.
class memory_sink final : public data_sink {
public:
    // Appends every byte and adds to length, and never reports a failure, so an extraction that
    // fails does so from its own reading.
    bool write(const uint8_t* b, size_t n) override
    {
        content.insert(content.end(), b, b + n);
        length += n;
        return true;
    }
    bool zeros(uint64_t n) override
    {
        // Zeros are stored only while the running total stays within 16 MiB (16 << 20 = 16,777,216
        // bytes). Past that, only length grows. For example, a 2^40-cluster hole of 4096-byte
        // clusters, written after one 4096-byte cluster, would reach 2^52 + 4096 bytes, so content
        // stays at 4096 bytes and length carries the full size.
        if (length + n <= (16u << 20)) content.resize(content.size() + n, 0);
        length += n;
        return true;
    }
    // content can be shorter than length once a run of zeros was only counted, so tests of huge
    // files check length and tests of ordinary files check content.
    bytes content;
    // Every byte reported to the sink, whether written or counted as zeros.
    uint64_t length = 0;
};

// Deterministic for a given seed: the same seed always gives the same bytes. Each 32-bit draw is
// cut to its low 8 bits.
bytes random_bytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    bytes b(n);
    for (auto& c : b) c = uint8_t(random());
    return b;
}

// Copies the entry's name into a u16string so it can be compared with u"..." literals.
std::u16string name_of(const ntfs_entry_s& e) { return std::u16string(e.name); }

// Fails every read that touches the bytes [first, end), as a disk with bad
// sectors does.
class bad_spot_source final : public byte_source {
public:
    // The wrapped source is held by reference and must outlive this object. In these tests it is a
    // mounted image's source.
    bad_spot_source(byte_source& inner, uint64_t first, uint64_t end) : inner_(inner), first_(first), end_(end) {}
    bool read(uint64_t offset, void* buffer, size_t length) override
    {
        // A read passes to the inner source only if its whole span ends at or before first or
        // starts at or after end. With first = 1000 and end = 1001, read(0, 512) goes through, but
        // read(512, 512) fails because it covers byte 1000. A failing read leaves buffer
        // untouched.
        return (offset >= end_ || offset + length <= first_) && inner_.read(offset, buffer, length);
    }
    // Reports the inner size, so the volume still looks whole even though some reads fail.
    uint64_t size() const override { return inner_.size(); }

private:
    byte_source& inner_;
    uint64_t first_, end_;
};

// image is declared before source, so it is built first and source is made over it. The damage
// test later zeroes bytes in image and remounts source, expecting the change to be seen.
struct mounted {
    explicit mounted(bytes img, uint32_t sector = 512) : image(std::move(img)), source(image, sector) {}
    // Returns 0 on success, otherwise one of the library's error codes.
    int mount() { return volume.mount(source); }
    // Each call builds a new mft_scan, which replaces the previous one in scanned, and collects
    // every entry keyed by id. A repeated id keeps the last entry.
    std::map<int64_t, ntfs_entry_s> scan()
    {
        std::map<int64_t, ntfs_entry_s> entries;
        // The scanner is kept after the loop because extract asks it which extension records
        // belong to a file.
        scanned = std::make_unique<mft_scan>(volume);
        // One zero-initialised entry is reused for every record the scan yields.
        ntfs_entry_s e{};
        while (scanned->next(e)) entries[e.id] = e;
        return entries;
    }
    // With the extension records the scan met, when there was one.
    int extract(uint64_t record, memory_sink& sink)
    {
        // extract_file fills this layout, but here it is thrown away. Tests that need the layout
        // call extract_file themselves.
        platform::ntfs_data_layout layout;
        // Before any scan, the span is empty. The freed-extension test relies on this: extraction
        // first fails as unmapped and succeeds only after a scan has found the extents.
        return extract_file(volume, record, scanned ? scanned->extensions_of(record) : std::span<const uint64_t>(),
                            sink, layout);
    }
    bytes image;
    memory_source source;
    ntfs_volume volume;
    std::unique_ptr<mft_scan> scanned;
};

} // namespace

TEST(volume, lists_and_extracts_on_every_geometry)
{
    // Sector size, cluster size and record size in bytes, and the volume's cluster count.
    struct row { uint32_t sector, cluster, record; uint64_t clusters; };
    // Covers a record larger than a cluster (512-byte clusters, 1 KiB records) and clusters of 64
    // KiB and 2 MiB, up to 4096 times the sector.
    const row rows[] = {
        {512, 4096, 1024, 256},
        {512, 512, 1024, 2048},     // a record spans two clusters
        {4096, 4096, 4096, 256},
        {512, 65536, 4096, 24},
        {512, 2u << 20, 1024, 10},
        {4096, 2u << 20, 4096, 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.sector << "/" << r.cluster << "/" << r.record);
        // The final 32 is the number of MFT records, which record_count must report back.
        ntfs_fixture::volume v({r.sector, r.cluster, r.record, r.clusters, 32});
        uint64_t free = v.first_free_cluster();
        // big is one cluster plus 1234 bytes, so its data ends partway into a second cluster (5330
        // bytes with 4096-byte clusters). The cluster size doubles as the seed, so each geometry
        // gets different bytes.
        bytes big = random_bytes(r.cluster + 1234, r.cluster), small(100, 'x');
        // Flags 3 are in-use plus directory. The record has only standard information and a name,
        // with no 0x80 data attribute, which is why extracting it yields error_no_data.
        v.put(20, ntfs_fixture::record(3).standard_information(10, 20).file_name(reference(5, 5), u"dir"));
        // Placed in the first free cluster and marked deleted by the final true. entries[21] must
        // carry entry_deleted.
        v.add_file(21, 20, u"gone.bin", big, int64_t(free), true);
        // -1 in place of a cluster, as the bitmap test also uses for its file named "resident".
        v.add_file(22, 20, u"live.txt", small, -1);
        mounted m(v.build(), r.sector);
        ASSERT_EQ(m.mount(), 0);
        EXPECT_EQ(m.volume.record_count(), 32u);

        auto entries = m.scan();
        ASSERT_EQ(entries.size(), 6u); // $MFT, root, $Bitmap and the three above
        EXPECT_EQ(entries[5].parent, 5);
        EXPECT_EQ(entries[5].flags, uint32_t(entry_directory));
        EXPECT_EQ(entries[20].flags, uint32_t(entry_directory));
        EXPECT_EQ(name_of(entries[20]), u"dir");
        EXPECT_EQ(entries[21].flags, uint32_t(entry_file | entry_deleted));
        EXPECT_EQ(entries[21].parent, 20);
        EXPECT_EQ(entries[21].size, int64_t(big.size()));
        EXPECT_EQ(entries[21].date2, 1000000021);
        EXPECT_EQ(entries[21].date1, 1100000021);
        EXPECT_EQ(entries[22].flags, uint32_t(entry_file));
        EXPECT_EQ(name_of(entries[22]), u"live.txt");

        memory_sink gone, live, dir;
        EXPECT_EQ(m.extract(21, gone), 0);
        EXPECT_EQ(gone.content, big);
        EXPECT_EQ(m.extract(22, live), 0);
        EXPECT_EQ(live.content, small);
        EXPECT_EQ(m.extract(20, dir), error_no_data);
    }
}

TEST(volume, fragmented_mft_with_an_attribute_list)
{
    // 32 records of 1 KiB in four fragments, out of order on the volume; the
    // MFT's second extent lives in extension record 15, which the first extent reaches.
    ntfs_fixture::volume v({512, 4096, 1024, 256, 32});
    // Runs are {first cluster, count}. first covers clusters 40–41 and 10–11, which is 16 KiB, or
    // records 0–15. second covers 60–61 and 30–31, records 16–31. Record 15 is the last one the
    // first extent reaches.
    ntfs_fixture::runs first{{40, 2}, {10, 2}}, second{{60, 2}, {30, 2}};
    ntfs_fixture::runs all = first;
    all.insert(all.end(), second.begin(), second.end());
    v.set_mft_runs(all);
    v.set_mirror(80);
    // The list sends standard information, name and data from VCN 0 to record 0 itself, and data
    // from VCN 4 on to record 15. Without it, records 16–31 cannot be located.
    v.put(0, ntfs_fixture::record(1)
                 .standard_information(0, 0)
                 .resident(0x20, ntfs_fixture::attribute_list({{0x10, 0, reference(0, 1)},
                                                               {0x30, 0, reference(0, 1)},
                                                               {0x80, 0, reference(0, 1)},
                                                               {0x80, 4, reference(15, 1)}}))
                 .file_name(reference(5, 5), u"$MFT")
                 .non_resident(0x80, first, 32 * 1024));
    // Flags 1 and sequence 1, with its base set to record 0. Its data attribute starts at VCN 4
    // and declares size 0.
    v.put(15, ntfs_fixture::record(1, 1, reference(0, 1)).non_resident(0x80, second, 0, 4));
    for (uint64_t n = 24; n < 32; ++n)
        v.add_file(n, 5, u"f" + std::u16string(1, char16_t('0' + n - 24)), bytes(10, uint8_t(n)), -1, n % 2);
    mounted m(v.build());
    ASSERT_EQ(m.mount(), 0);
    EXPECT_EQ(m.volume.record_count(), 32u);
    auto entries = m.scan();
    for (uint64_t n = 24; n < 32; ++n) {
        ASSERT_TRUE(entries.count(int64_t(n))) << n;
        EXPECT_EQ(entries[int64_t(n)].flags & entry_deleted, n % 2 ? uint32_t(entry_deleted) : 0u);
        memory_sink s;
        EXPECT_EQ(m.extract(n, s), 0);
        EXPECT_EQ(s.content, bytes(10, uint8_t(n)));
    }
    EXPECT_FALSE(entries.count(15)); // an extension record is no file of its own
}

TEST(volume, deleted_file_with_extents_in_freed_extension_records)
{
    ntfs_fixture::volume v({512, 4096, 1024, 256, 32});
    const uint64_t c = v.first_free_cluster();
    // 5 × 4096 + 77 = 20,557 bytes, so six clusters c..c+5, split over three records at two
    // clusters each (VCN 0, 2 and 4).
    bytes content = random_bytes(5 * 4096 + 77, 3);
    v.write(c, content);
    // Deleted base 24 (sequence raised from 1 to 2 by the deletion); its name
    // and second extent sit in freed extension 25, its third in extension 26,
    // which a newer file has taken over.
    auto list = ntfs_fixture::attribute_list({{0x10, 0, reference(24, 1)},
                                             {0x30, 0, reference(25, 1)},
                                             {0x80, 0, reference(24, 1)},
                                             {0x80, 2, reference(25, 1)},
                                             {0x80, 4, reference(26, 1)}});
    auto short_list = ntfs_fixture::attribute_list({{0x10, 0, reference(24, 1)},
                                                   {0x80, 0, reference(24, 1)},
                                                   {0x80, 2, reference(25, 1)}});
    // Copies the shared base volume v, so each variant starts from the same image.
    auto make = [&](bool third_reused) {
        ntfs_fixture::volume w = v;
        // Flags 0 (not in use) with sequence 2, while the list still names its records with
        // sequence 1.
        w.put(24, ntfs_fixture::record(0, 2).standard_information(5, 6).resident(0x20, list)
                      .non_resident(0x80, {{int64_t(c), 2}}, content.size()));
        w.put(25, ntfs_fixture::record(0, 2, reference(24, 1)).file_name(reference(5, 5), u"split.bin")
                      .non_resident(0x80, {{int64_t(c + 2), 2}}, 0, 2));
        // Record 26 is in use with its base set to record 30, so its extent belongs to another
        // file. Extraction of 24 must then stop short with error_unmapped.
        if (third_reused)
            w.put(26, ntfs_fixture::record(1, 2, reference(30, 1)).non_resident(0x80, {{int64_t(c + 4), 2}}, 0, 4));
        else
            w.put(26, ntfs_fixture::record(0, 2, reference(24, 1)).non_resident(0x80, {{int64_t(c + 4), 2}}, 0, 4));
        return w.build();
    };

    mounted intact(make(false));
    ASSERT_EQ(intact.mount(), 0);
    auto entries = intact.scan();
    ASSERT_TRUE(entries.count(24));
    EXPECT_EQ(name_of(entries[24]), u"split.bin");
    EXPECT_EQ(entries[24].size, int64_t(content.size()));
    EXPECT_EQ(entries[24].flags, uint32_t(entry_file | entry_deleted));
    memory_sink s;
    EXPECT_EQ(intact.extract(24, s), 0);
    EXPECT_EQ(s.content, content);
    memory_sink ext;
    // An extension record is refused as a file of its own.
    EXPECT_EQ(intact.extract(25, ext), error_no_record);

    mounted reused(make(true));
    ASSERT_EQ(reused.mount(), 0);
    reused.scan();
    memory_sink partial;
    EXPECT_EQ(reused.extract(24, partial), error_unmapped);

    // The list lost its entries for the name and the last extent; the name's
    // record was wiped. The scan still meets extension 26 and names the file.
    ntfs_fixture::volume w = v;
    w.put(24, ntfs_fixture::record(0, 2).standard_information(5, 6).resident(0x20, short_list)
                  .non_resident(0x80, {{int64_t(c), 2}}, content.size()));
    // Unlike the list variant, 25 now holds no file name, so the scan cannot name 24 from its
    // extensions.
    w.put(25, ntfs_fixture::record(0, 2, reference(24, 1)).non_resident(0x80, {{int64_t(c + 2), 2}}, 0, 2));
    w.put(26, ntfs_fixture::record(0, 2, reference(24, 1)).non_resident(0x80, {{int64_t(c + 4), 2}}, 0, 4));
    mounted shortened(w.build());
    ASSERT_EQ(shortened.mount(), 0);
    memory_sink before_scan;
    EXPECT_EQ(shortened.extract(24, before_scan), error_unmapped);
    // The scan meets extensions 25 and 26 pointing back at 24. It then names the nameless base
    // "orphan-24" under the root, and extract gains the missing extents.
    auto found = shortened.scan();
    ASSERT_TRUE(found.count(24));
    EXPECT_EQ(name_of(found[24]), u"orphan-24");
    EXPECT_EQ(found[24].parent, 5);
    EXPECT_EQ(found[24].flags, uint32_t(entry_file | entry_deleted));
    memory_sink whole;
    EXPECT_EQ(shortened.extract(24, whole), 0);
    EXPECT_EQ(whole.content, content);
}

TEST(volume, sparse_and_compressed_data)
{
    ntfs_fixture::volume v({512, 4096, 1024, 512, 32});
    const int64_t c = int64_t(v.first_free_cluster());
    const bytes a = random_bytes(4096, 1), b = random_bytes(4096, 2);
    bytes sparse_expect = a;
    // a fills cluster 0 and the three-cluster hole reads as zeros. The first 1000 bytes of b
    // follow, for 4 × 4096 + 1000 = 17,384 bytes. That is shorter than the last run, so the rest
    // of b is cut off.
    sparse_expect.resize(4 * 4096, 0);
    sparse_expect.insert(sparse_expect.end(), b.begin(), b.begin() + 1000);
    v.write(uint64_t(c), a);
    v.write(uint64_t(c + 1), b);
    // A run starting at -1 is a hole. The trailing 0, 0, 0x8000 are a starting VCN, a unit
    // exponent of 0 (no compression) and the sparse flag.
    v.put(24, ntfs_fixture::record(1).file_name(reference(5, 5), u"sparse")
                  .non_resident(0x80, {{c, 1}, {-1, 3}, {c + 1, 1}}, sparse_expect.size(), 0, 0, 0x8000));

    // Units of 16 clusters: compressed, stored, a hole, and a compressed tail.
    const uint64_t unit = 16 * 4096;
    bytes text;
    while (text.size() < unit) for (char ch : std::string("the quick brown fox; ")) text.push_back(uint8_t(ch));
    text.resize(unit);
    bytes stored = random_bytes(unit, 9);
    bytes tail(unit / 2 + 123);
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = uint8_t(i / 100);
    bytes packed_text = ntfs_fixture::lznt1_compress(text), packed_tail = ntfs_fixture::lznt1_compress(tail);
    // Rounds up to whole clusters: for example, 5000 packed bytes need (5000 + 4095) / 4096 = 2
    // clusters.
    uint64_t text_clusters = (packed_text.size() + 4095) / 4096, tail_clusters = (packed_tail.size() + 4095) / 4096;
    // A unit counts as compressed only when its real clusters fall short of 16 and a hole pads the
    // rest. The 16-cluster stored unit below is read as is.
    ASSERT_LT(text_clusters, 16u);
    // Starts past clusters c and c + 1, which the sparse file uses. The units sit at at, at + 20
    // and at + 40, leaving gaps for the padding.
    int64_t at = c + 10;
    v.write(uint64_t(at), packed_text);
    v.write(uint64_t(at + 20), stored);
    v.write(uint64_t(at + 40), packed_tail);
    bytes expect = text;
    expect.insert(expect.end(), stored.begin(), stored.end());
    // The third unit is a 16-cluster hole, so it reads back as 65,536 zeros.
    expect.resize(expect.size() + unit, 0);
    expect.insert(expect.end(), tail.begin(), tail.end());
    // Exponent 4 gives units of 2^4 = 16 clusters. 0x0001 is the compressed flag. Total size is 3
    // × 65,536 + 32,891 = 229,499 bytes.
    v.put(25, ntfs_fixture::record(0, 2).file_name(reference(5, 5), u"packed")
                  .non_resident(0x80,
                                {{at, text_clusters}, {-1, 16 - text_clusters}, {at + 20, 16}, {-1, 16},
                                 {at + 40, tail_clusters}, {-1, 16 - tail_clusters}},
                                expect.size(), 0, 4, 0x0001));
    // A hole of 2^40 clusters: written as a hole, not byte by byte.
    v.put(26, ntfs_fixture::record(1).file_name(reference(5, 5), u"vast")
                  .non_resident(0x80, {{c, 1}, {-1, uint64_t(1) << 40}}, (uint64_t(1) << 40) * 4096, 0, 0, 0x8000));
    // The same size, but wholly a hole and marked compressed, so every unit is an empty one.
    v.put(27, ntfs_fixture::record(1).file_name(reference(5, 5), u"vast-packed")
                  .non_resident(0x80, {{-1, uint64_t(1) << 40}}, (uint64_t(1) << 40) * 4096, 0, 4, 0x0001));

    mounted m(v.build());
    ASSERT_EQ(m.mount(), 0);
    memory_sink s, p, vast, vast_packed;
    EXPECT_EQ(m.extract(24, s), 0);
    EXPECT_EQ(s.content, sparse_expect);
    EXPECT_EQ(m.extract(25, p), 0);
    EXPECT_EQ(p.content, expect);
    EXPECT_EQ(m.extract(26, vast), 0);
    EXPECT_EQ(vast.length, (uint64_t(1) << 40) * 4096);
    EXPECT_EQ(m.extract(27, vast_packed), 0);
    EXPECT_EQ(vast_packed.length, (uint64_t(1) << 40) * 4096);

    cluster_bitmap bitmap(m.volume);
    platform::ntfs_data_layout layout;
    memory_sink ignored;
    // Extracting fills layout with the file's clusters, which free_share then checks against the
    // bitmap.
    ASSERT_EQ(extract_file(m.volume, 25, {}, ignored, layout), 0);
    EXPECT_EQ(bitmap.free_share(layout), 100); // deleted: its clusters were never marked
}

TEST(volume, damage_is_skipped_or_refused)
{
    ntfs_fixture::volume v({512, 4096, 1024, 256, 32});
    v.set_mirror(100);
    for (uint64_t n = 24; n < 28; ++n) v.add_file(n, 5, u"f", bytes(8, uint8_t(n)), -1);
    // The fixture's MFT starts at cluster 4, and every offset below is counted from it.
    const uint64_t mft = 4 * 4096;
    const bytes good = v.build();

    {   // a torn record is skipped, its neighbours stay
        bytes img = good;
        // Byte 511 ends record 25's first sector, where the update sequence value must match the
        // record's. Flipping it tears the record.
        img[mft + 25 * 1024 + 511] ^= 1;
        mounted m(img);
        ASSERT_EQ(m.mount(), 0);
        auto entries = m.scan();
        EXPECT_TRUE(entries.count(24) && entries.count(26) && !entries.count(25));
        memory_sink s;
        EXPECT_EQ(m.extract(25, s), error_no_record);
    }
    {   // a bad sector in the MFT costs only the record on it
        mounted m(good);
        // One unreadable byte, 100 bytes into record 26. Every read that covers it fails.
        bad_spot_source bad(m.source, mft + 26 * 1024 + 100, mft + 26 * 1024 + 101);
        ntfs_volume volume;
        ASSERT_EQ(volume.mount(bad), 0);
        // A fresh volume is mounted over the faulty source, not over m.volume.
        mft_scan scan(volume);
        std::set<int64_t> ids;
        ntfs_entry_s e;
        while (scan.next(e)) ids.insert(e.id);
        // Seven records exist (0, 5, 6 and 24–27), and only 26 is lost.
        EXPECT_EQ(ids, (std::set<int64_t>{0, 5, 6, 24, 25, 27}));
    }
    {   // primary boot sector gone: the backup at the volume's end serves
        bytes img = good;
        std::fill(img.begin(), img.begin() + 512, 0);
        mounted m(img);
        ASSERT_EQ(m.mount(), 0);
        EXPECT_EQ(m.scan().size(), 7u);
        // Zeroes the backup boot sector in the volume's last 512 bytes. With both boot sectors
        // gone, mounting is refused.
        std::fill(m.image.end() - 512, m.image.end(), 0);
        ntfs_volume again;
        EXPECT_EQ(again.mount(m.source), error_not_ntfs);
    }
    {   // record 0 torn: its copy in the mirror maps the MFT
        bytes img = good;
        img[mft + 511] ^= 1;
        mounted m(img);
        ASSERT_EQ(m.mount(), 0);
        EXPECT_EQ(m.scan().size(), 6u); // all but the torn $MFT record itself
        // Zeroes cluster 100, the mirror. With record 0 and its copy both unusable, the MFT cannot
        // be mapped.
        std::fill(m.image.begin() + 100 * 4096, m.image.begin() + 101 * 4096, 0);
        ntfs_volume again;
        EXPECT_EQ(again.mount(m.source), error_bad_mft);
    }
}

TEST(volume, one_cut_short_lists_its_mft_and_gives_what_it_still_holds)
{
    // 256 clusters, cut to 128: one file wholly inside, one across the cut,
    // one past it; a cut through the MFT and its mirror leaves nothing.
    ntfs_fixture::volume v({512, 4096, 1024, 256, 32});
    // The mirror at cluster 100 lies inside the 128 clusters kept.
    v.set_mirror(100);
    const bytes inside = random_bytes(3 * 4096, 1), across = random_bytes(4 * 4096, 2), beyond = random_bytes(100, 3);
    // inside takes clusters 40–42, across 126–129 and beyond 200. After the cut, across keeps 126
    // and 127, half its data, and beyond keeps nothing.
    v.add_file(24, 5, u"inside", inside, 40, true);
    v.add_file(25, 5, u"across", across, 126, true);
    v.add_file(26, 5, u"beyond", beyond, 200, true);
    const bytes whole = v.build();

    mounted cut(bytes(whole.begin(), whole.begin() + 128 * 4096));
    ASSERT_EQ(cut.mount(), 0);
    auto entries = cut.scan();
    EXPECT_TRUE(entries.count(24) && entries.count(25) && entries.count(26));
    memory_sink a, b, c;
    EXPECT_EQ(cut.extract(24, a), 0);
    EXPECT_EQ(a.content, inside);
    EXPECT_EQ(cut.extract(25, b), extract_damaged);
    bytes kept(across.begin(), across.begin() + 2 * 4096);
    kept.resize(across.size(), 0);
    // The lost tail comes back as zeros, at the file's full size.
    EXPECT_EQ(b.content, kept);
    EXPECT_EQ(cut.extract(26, c), error_read);

    // Only clusters 0–3 remain, so both the MFT at cluster 4 and its mirror are gone.
    mounted no_mft(bytes(whole.begin(), whole.begin() + 4 * 4096));
    EXPECT_EQ(no_mft.mount(), error_bad_mft);
}

TEST(volume, unreadable_stretches_become_zeros_and_the_rest_is_kept)
{
    ntfs_fixture::volume v({512, 4096, 1024, 512, 32});
    const uint64_t c = v.first_free_cluster();
    // 3 × 4096 + 700 = 12,988 bytes, so the last of its four clusters is only partly used.
    const bytes plain = random_bytes(3 * 4096 + 700, 4);
    v.add_file(24, 5, u"plain", plain, int64_t(c), true);
    v.add_file(25, 5, u"small", bytes(300, 'x'), int64_t(c + 10), true);
    // Compressed units of 4 clusters: two stored whole, one packed.
    const uint64_t unit = 4 * 4096;
    bytes text;
    while (text.size() < unit) for (char ch : std::string("bad sectors; ")) text.push_back(uint8_t(ch));
    text.resize(unit);
    const bytes stored = random_bytes(2 * unit, 5), packed = ntfs_fixture::lznt1_compress(text);
    // The packed unit must fit in one cluster, at + 8.
    ASSERT_LE(packed.size(), 4096u);
    const int64_t at = int64_t(c + 20);
    v.write(uint64_t(at), stored);
    v.write(uint64_t(at + 8), packed);
    bytes units = stored;
    units.insert(units.end(), text.begin(), text.end());
    // Exponent 2 gives units of 4 clusters. Nine real clusters then a 3-cluster hole make units 0
    // and 1 stored whole (at..at+7) and unit 2 packed in at + 8.
    v.put(26, ntfs_fixture::record(0, 2).file_name(reference(5, 5), u"units")
                  .non_resident(0x80, {{at, 9}, {-1, 3}}, units.size(), 0, 2, 0x0001));
    mounted m(v.build());
    ASSERT_EQ(m.mount(), 0);

    // Works on a copy and returns a zeroed version of the expected bytes.
    auto zeroed = [](bytes b, size_t from, size_t count) {
        std::fill(b.begin() + long(from), b.begin() + long(from + count), 0);
        return b;
    };
    const uint64_t cs = 4096;
    struct row {
        const char* what;
        uint64_t record;
        uint64_t bad_first, bad_end; // bytes of the volume
        int result;
        bytes content;
    };
    // One bad byte in a plain cluster costs only its 512-byte sector (file bytes 4608–5119). In a
    // stored unit or a packed unit, the whole 16,384-byte unit becomes zeros.
    const row rows[] = {
        {"a bad sector in the second cluster", 24, (c + 1) * cs + 1000, (c + 1) * cs + 1001, extract_damaged,
         zeroed(plain, 4096 + 512, 512)},
        {"the last cluster unreadable", 24, (c + 3) * cs, (c + 4) * cs, extract_damaged, zeroed(plain, 3 * 4096, 700)},
        {"nothing readable", 25, (c + 10) * cs, (c + 11) * cs, error_read, {}},
        {"a stored unit", 26, uint64_t(at + 5) * cs, uint64_t(at + 5) * cs + 1, extract_damaged,
         zeroed(units, unit, unit)},
        {"the packed unit", 26, uint64_t(at + 8) * cs + 7, uint64_t(at + 8) * cs + 8, extract_damaged,
         zeroed(units, 2 * unit, unit)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        bad_spot_source bad(m.source, r.bad_first, r.bad_end);
        ntfs_volume volume;
        ASSERT_EQ(volume.mount(bad), 0);
        memory_sink out;
        platform::ntfs_data_layout layout;
        EXPECT_EQ(extract_file(volume, r.record, {}, out, layout), r.result);
        // Content is compared only for results of 0 or above. Error results have nothing to
        // compare.
        if (r.result >= 0) {
            EXPECT_EQ(out.content, r.content);
        }
    }
}

TEST(volume, overlapping_mft_runs_yield_no_more_records_than_the_volume_holds)
{
    // 150 runs over the same 8 clusters: 1,200 clusters of records claimed
    // on a volume of 255 whole clusters (its backup boot sector lies past
    // them), which holds 1,020 records of 1 KiB.
    ntfs_fixture::geometry g{512, 4096, 1024, 256, 4800};
    ntfs_fixture::volume v(g);
    // 150 copies of the run {cluster 4, 8 clusters}.
    v.set_mft_runs(ntfs_fixture::runs(150, {4, 8}));
    mounted m(v.build());
    ASSERT_EQ(m.mount(), 0);
    EXPECT_EQ(m.volume.record_count(), 1020u);
}

TEST(cluster_bitmap, share_of_a_file_that_can_still_be_had)
{
    ntfs_fixture::volume v({512, 4096, 1024, 512, 32});
    const int64_t c = int64_t(v.first_free_cluster());
    const bytes four = random_bytes(4 * 4096, 6);
    // Four deleted clusters, none reused since, are wholly available: 100.
    v.add_file(24, 5, u"free", four, c, true);
    v.add_file(25, 5, u"quarter reused", four, c + 10, true);
    // One of file 25's four clusters (c + 10..c + 13) is in use again, leaving 75.
    v.mark_used(uint64_t(c + 12), 1);
    v.add_file(26, 5, u"resident", bytes(100, 'r'), -1, true);
    // Each record is deleted (flags 0). A unit exponent of 0 marks it sparse (0x8000), anything
    // else marks it compressed (0x0001).
    auto file = [&](uint64_t n, const ntfs_fixture::runs& runs, uint64_t size, uint8_t unit = 0) {
        v.put(n, ntfs_fixture::record(0, 2).file_name(reference(5, 5), u"f")
                     .non_resident(0x80, runs, size, 0, unit, unit ? 0x0001 : 0x8000));
    };
    v.mark_used(uint64_t(c + 20), 1);
    file(27, {{c + 20, 1}, {-1, 3}}, 4 * 4096);                       // the one real cluster reused
    file(28, {{c + 30, 2}}, 4 * 4096);                                 // half of it mapped by no run
    file(29, {{c + 20, 1}, {-1, uint64_t(1) << 40}}, 4096);           // a crafted hole of 2^40 clusters
    // Units of 16: 4 free clusters, a hole unit, 4 reused clusters; the
    // holes beside clusters are what compression saved, not data.
    v.mark_used(uint64_t(c + 50), 4);
    // 48 clusters in units of 16. Four free real clusters plus the 16-cluster hole unit count,
    // while the 12-cluster pads beside real clusters do not. Available is 4 + 16 = 20 of 4 + 16 +
    // 4 = 24, and 2000 / 24 truncates to 83.
    file(30, {{c + 40, 4}, {-1, 12}, {-1, 16}, {c + 50, 4}, {-1, 12}}, 48 * 4096, 4);
    mounted m(v.build());
    ASSERT_EQ(m.mount(), 0);

    // Each row is a record and its expected whole-number percentage.
    const std::pair<uint64_t, int> rows[] = {
        {24, 100}, {25, 75}, {26, 100}, {27, 75}, {28, 50}, {29, 99}, {30, 20 * 100 / 24},
    };
    cluster_bitmap bitmap(m.volume);
    for (auto [record, share] : rows) {
        loaded_file loaded;
        std::optional<platform::ntfs_data> data;
        // load_data reports the data attribute without extracting it. A resident one holds no
        // clusters, so it is taken as 100.
        ASSERT_EQ(load_data(m.volume, record, {}, loaded, data), 0) << record;
        EXPECT_EQ(data->resident ? 100 : bitmap.free_share(data->layout), share) << record;
    }
}

TEST(volume, names_and_their_folders)
{
    ntfs_fixture::volume v({512, 4096, 1024, 256, 40});
    // The final argument is the namespace: 2 for the short name and 1 for the long one. The long
    // one is the name that is reported.
    v.put(24, ntfs_fixture::record(1).file_name(reference(5, 5), u"LONGNA~1.TXT", 2)
                  .file_name(reference(5, 5), u"long name.txt", 1));
    // The namespace-0 name is reported along with its own parent, 7, not the parent of the
    // namespace-2 name.
    v.put(25, ntfs_fixture::record(1).file_name(reference(7, 1), u"posix", 0).file_name(reference(5, 5), u"DOS", 2));
    mounted m(v.build());
    ASSERT_EQ(m.mount(), 0);
    auto entries = m.scan();
    EXPECT_EQ(name_of(entries[24]), u"long name.txt");
    EXPECT_EQ(name_of(entries[25]), u"posix");
    EXPECT_EQ(entries[25].parent, 7);
}

TEST(volume, a_name_whose_folder_record_was_reused_goes_to_the_root)
{
    ntfs_fixture::volume v({512, 4096, 1024, 256, 40});
    auto dir = [](uint16_t flags, uint16_t sequence) {
        return ntfs_fixture::record(flags, sequence).file_name(reference(5, 5), u"d");
    };
    auto lost = [](uint64_t parent) { return ntfs_fixture::record(0, 2).file_name(parent, u"lost"); };
    v.put(24, dir(0x3, 2));               // freed once, then taken by a new folder
    v.put(25, lost(reference(24, 1)));
    v.put(26, dir(0x2, 2));               // deleted with its files: one ahead
    v.put(27, lost(reference(26, 1)));
    v.put(28, lost(reference(29, 1)));    // a folder further on, reused
    v.put(29, dir(0x3, 3));
    v.put(30, lost(reference(31, 4)));    // same sequence, later in the MFT
    v.put(31, dir(0x3, 4));
    mounted m(v.build());
    ASSERT_EQ(m.mount(), 0);
    auto entries = m.scan();
    // The cases show the rule: a parent is kept when its sequence matches, or when the parent is
    // not in use and its sequence is one ahead. Otherwise the entry goes to the root, 5.
    EXPECT_EQ(entries[25].parent, 5);
    EXPECT_EQ(entries[27].parent, 26);
    EXPECT_EQ(entries[28].parent, 5);
    EXPECT_EQ(entries[30].parent, 31);
}
