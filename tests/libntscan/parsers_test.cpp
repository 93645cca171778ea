// The byte-level parsers: boot sector, fixups, attribute walk, run lists,
// LZNT1 and the cluster bitmap count.
#include "libntscan/boot_sector.h"
#include "libntscan/lznt1.h"
#include "ntfs_builder.h"
#include "platform/fs/bitmap_bits.h"
#include "platform/fs/ntfs_attributes.h"
#include "platform/fs/ntfs_runs.h"

#include <gtest/gtest.h>

#include <random>

using namespace ntscan;
using ntfs_fixture::bytes;

namespace {

// Copies the first sector of a built 64-cluster volume and overwrites its geometry. Bytes per
// sector go at 0x0B and total sectors at 0x28, both little-endian, with the cluster code at 0x0D
// and the record code at 0x40. The default of 2^20 sectors keeps the MFT inside the volume.
bytes boot_sector(uint16_t bytes_per_sector, uint8_t cluster_code, uint8_t record_code, uint64_t sectors = 1 << 20)
{
    ntfs_fixture::geometry g;
    g.clusters = 64;
    bytes image = ntfs_fixture::volume(g).build();
    bytes s(image.begin(), image.begin() + 512);
    s[0x0B] = uint8_t(bytes_per_sector);
    s[0x0C] = uint8_t(bytes_per_sector >> 8);
    s[0x0D] = cluster_code;
    s[0x40] = record_code;
    for (int i = 0; i < 8; ++i) s[0x28 + i] = uint8_t(sectors >> 8 * i);
    return s;
}

} // namespace

TEST(boot_sector, geometry_of_each_encoding)
{
    struct row { uint16_t sector; uint8_t cluster_code, record_code; uint32_t cluster, record; };
    // Cluster codes up to 0x80 count sectors per cluster; larger ones are negative powers of two,
    // so 0xF4 means 2^12 sectors of 512 bytes, 2 MiB. Record code 0xF6 means 2^10 = 1024 bytes and
    // 0xF4 means 4096. A positive record code counts clusters, so 2 gives 2 * 512 = 1024.
    const row rows[] = {
        {512, 8, 0xF6, 4096, 1024},
        {512, 1, 2, 512, 1024},       // records of two clusters
        {4096, 1, 0xF4, 4096, 4096},
        {512, 0x80, 0xF6, 65536, 1024},
        {512, 0xF4, 0xF6, 2u << 20, 1024}, // 2^12 sectors
        {4096, 0xF7, 0xF4, 2u << 20, 4096},
    };
    for (const row& r : rows) {
        auto g = parse_boot_sector(boot_sector(r.sector, r.cluster_code, r.record_code));
        ASSERT_TRUE(g) << int(r.cluster_code);
        EXPECT_EQ(g->cluster_bytes, r.cluster);
        EXPECT_EQ(g->record_bytes, r.record);
        // For 512-byte sectors and 4096-byte clusters this is 2^20 * 512 / 4096 = 131072 clusters.
        EXPECT_EQ(g->total_clusters, (uint64_t(1) << 20) * r.sector / r.cluster);
    }
}

TEST(boot_sector, rejects_what_ntfs_cannot_hold)
{
    // 0xF3 gives 2^13 * 512 = 4 MiB clusters and 0xF8 gives 2^8 = 256-byte records; a total of 8
    // sectors makes a volume of a single 4096-byte cluster.
    EXPECT_FALSE(parse_boot_sector(boot_sector(512, 3, 0xF6)));    // cluster not a power of two
    EXPECT_FALSE(parse_boot_sector(boot_sector(512, 0xF3, 0xF6))); // 4 MiB clusters
    EXPECT_FALSE(parse_boot_sector(boot_sector(512, 0, 0xF6)));
    EXPECT_FALSE(parse_boot_sector(boot_sector(500, 8, 0xF6)));
    EXPECT_FALSE(parse_boot_sector(boot_sector(512, 8, 0xF8)));    // 256-byte records
    EXPECT_FALSE(parse_boot_sector(boot_sector(512, 8, 0)));
    EXPECT_FALSE(parse_boot_sector(boot_sector(512, 8, 0xF6, 8))); // MFT beyond the volume
    bytes s = boot_sector(512, 8, 0xF6);
    // Byte 3 starts the OEM name "NTFS    " and bytes 510-511 hold the 0x55 0xAA signature; the
    // last check passes only 511 bytes.
    s[3] = 'X';
    EXPECT_FALSE(parse_boot_sector(s));
    s = boot_sector(512, 8, 0xF6);
    s[511] = 0;
    EXPECT_FALSE(parse_boot_sector(s));
    EXPECT_FALSE(parse_boot_sector(std::span(s).first(511)));
}

TEST(file_record, fixups_restore_stride_ends_and_catch_torn_writes)
{
    for (uint32_t size : {1024u, 4096u}) {
        ntfs_fixture::record r(1);
        // Laid out as a file name value, with 200 UTF-16 units from 0x42, the count at 0x40 and
        // the namespace at 0x41. Its 442 bytes carry it past the last two bytes of the first
        // 512-byte stride.
        bytes name_value(0x42 + 2 * 200, 0x5A); // spans the first stride end
        name_value[0x40] = 200;
        name_value[0x41] = 1;
        r.resident(0x30, name_value);
        bytes stored = r.stored(size);
        bytes good = stored;
        // Opening applies the fixups inside `good`, so `stored` stays as written for the torn
        // copies below.
        auto h = platform::open_ntfs_record(good);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->flags, platform::ntfs_record_in_use);
        platform::ntfs_attribute_cursor cursor(good, *h);
        platform::ntfs_attribute a;
        ASSERT_TRUE(cursor.next(a));
        EXPECT_EQ(bytes(a.value.begin(), a.value.end()), name_value);

        // Changing the last byte of any 512-byte stride puts it out of step with the update
        // sequence number, so the record must be refused. A 1024-byte record has two strides and a
        // 4096-byte record eight.
        for (size_t stride = 1; stride <= size / 512; ++stride) {
            bytes torn = stored;
            torn[stride * 512 - 1] ^= 0xFF;
            EXPECT_FALSE(platform::open_ntfs_record(torn)) << size << " stride " << stride;
        }
    }
    // A zeroed buffer lacks the FILE signature.
    bytes not_file(1024);
    EXPECT_FALSE(platform::open_ntfs_record(not_file));
}

TEST(file_record, attribute_walk_stops_at_an_attribute_leaving_the_record)
{
    ntfs_fixture::record r(1);
    r.standard_information(1, 2).file_name(5, u"a").resident(0x80, bytes(16, 1));
    bytes stored = r.stored(1024);
    auto h = platform::open_ntfs_record(stored);
    ASSERT_TRUE(h);
    // Grow the second attribute's length past the record.
    size_t second = h->first_attribute + (stored[h->first_attribute + 4] | stored[h->first_attribute + 5] << 8);
    // 0x0FF0 = 4080 bytes reaches past the 1024-byte record.
    stored[second + 4] = 0xF0;
    stored[second + 5] = 0x0F;
    platform::ntfs_attribute_cursor cursor(stored, *h);
    platform::ntfs_attribute a;
    // The first attribute still comes out, and then the cursor stops instead of yielding the
    // broken one.
    EXPECT_TRUE(cursor.next(a));
    EXPECT_EQ(a.type, uint32_t(platform::ntfs_attr_standard_information));
    EXPECT_FALSE(cursor.next(a));
}

TEST(attributes, name_choice_and_times)
{
    auto name = [](uint8_t space) {
        platform::ntfs_file_name n;
        n.space = space;
        return n;
    };
    // Win32 beats DOS, Win32-and-DOS beats POSIX and POSIX beats DOS. DOS does not win over Win32,
    // nor does Win32 over Win32-and-DOS.
    EXPECT_TRUE(platform::better_ntfs_name(name(platform::ntfs_names_win32), name(platform::ntfs_names_dos)));
    EXPECT_TRUE(platform::better_ntfs_name(name(platform::ntfs_names_win32_and_dos),
                                           name(platform::ntfs_names_posix)));
    EXPECT_TRUE(platform::better_ntfs_name(name(platform::ntfs_names_posix), name(platform::ntfs_names_dos)));
    EXPECT_FALSE(
        platform::better_ntfs_name(name(platform::ntfs_names_dos), name(platform::ntfs_names_win32)));
    EXPECT_FALSE(platform::better_ntfs_name(name(platform::ntfs_names_win32),
                                            name(platform::ntfs_names_win32_and_dos)));
    // 116444736000000000 hundred-nanosecond ticks after 1601 is the start of 1970, hence 0.
    EXPECT_EQ(platform::ntfs_unix_seconds(116444736000000000ull), 0);
    EXPECT_EQ(platform::ntfs_unix_seconds(ntfs_fixture::filetime(1551616506)), 1551616506);

    bytes value(0x42 + 2, 0);
    value[0x40] = 2; // two units claimed, one present
    value[0x41] = 1;
    // Two units need 0x42 + 4 bytes, two more than the value holds.
    EXPECT_FALSE(platform::parse_ntfs_file_name(value));
}

TEST(run_list, decodes_and_refuses_malformed_lists)
{
    struct row {
        bytes in;
        bool ok;
        std::vector<platform::ntfs_data_run> expect;
    };
    // Each run opens with a byte whose low nibble gives the width of the length and whose high
    // nibble gives the width of the offset; offsets are signed deltas. In the second row 0x80 is
    // -128, so 512 - 128 = 384. In the third, header 0x01 carries no offset, making a 3-cluster
    // hole, and the next delta of 1 counts from 32 to give 33.
    const row rows[] = {
        {{0x21, 0x10, 0x00, 0x01, 0x00}, true, {{0, 256, 16}}},
        // fragmented, the second run before the first
        {{0x21, 0x04, 0x00, 0x02, 0x11, 0x02, 0x80, 0x00}, true, {{0, 512, 4}, {4, 384, 2}}},
        // a hole between two runs; the delta counts from the last real run
        {{0x11, 0x01, 0x20, 0x01, 0x03, 0x11, 0x01, 0x01, 0x00},
         true,
         {{0, 32, 1}, {1, platform::ntfs_sparse_run, 3}, {4, 33, 1}}},
        {{0x11, 0x01, 0x20}, false, {{0, 32, 1}}},               // no end marker
        {{0x10, 0x20, 0x00}, false, {}},                         // zero-width length
        {{0x11, 0x00, 0x20, 0x00}, false, {}},                   // zero length
        {{0x21, 0x01, 0x00, 0x10, 0x00}, false, {}},             // beyond the volume
        {{0x11, 0x01, 0xF0, 0x00}, false, {}},                   // before cluster 0
        {{0x91, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, false, {}}, // offset too wide
        {{0x21, 0x01}, false, {}},                               // cut short
    };
    for (const row& r : rows) {
        std::vector<platform::ntfs_data_run> runs;
        // Decoding starts at VCN 0 with a limit of 4096 clusters, so a run at cluster 0x1000 lies
        // beyond it. A failed list keeps the runs decoded before the fault, as the row without an
        // end marker shows.
        EXPECT_EQ(platform::decode_ntfs_runs(r.in, 0, 4096, runs), r.ok);
        ASSERT_EQ(runs.size(), r.expect.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].vcn, r.expect[i].vcn);
            EXPECT_EQ(runs[i].lcn, r.expect[i].lcn);
            EXPECT_EQ(runs[i].length, r.expect[i].length);
        }
    }
}

TEST(lznt1, known_chunks)
{
    // "abc" then a match of 15 at offset 3: offset takes 4 bits here.
    bytes simple{0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x0C, 0x20};
    // 20 literals, then a match of 3 at offset 20: past 16 bytes the offset takes 5 bits.
    bytes split{0x18, 0xB0};
    // Header 0xB018 marks a compressed chunk of 0x18 + 3 = 27 bytes: two groups of a zero flag
    // byte and eight literals, then flag 0x10, whose bit 4 makes the fifth token the match word
    // 0x9800. At position 20 that word splits into 5 offset bits, 19 + 1 = 20, and 11 length bits,
    // 0 + 3 = 3.
    for (int group = 0; group < 3; ++group) {
        split.push_back(group == 2 ? 0x10 : 0x00);
        for (int i = 0; i < (group == 2 ? 4 : 8); ++i) split.push_back(uint8_t('A' + group * 8 + i));
        if (group == 2) { split.push_back(0x00); split.push_back(0x98); }
    }
    bytes stored{0xFF, 0x3F}; // an uncompressed chunk of 4096 bytes
    // Header 0x3FFF has bit 15 clear, so its 0xFFF + 3 = 4098 bytes, header included, are copied
    // as they stand.
    for (int i = 0; i < 4096; ++i) stored.push_back(uint8_t(i * 7));

    bytes out(4096);
    // Header 0xB005 gives an 8-byte chunk, and flag 0x08 makes the fourth token a match. At
    // position 3 the word 0x200C splits 4/12 into offset 2 + 1 = 3 and length 12 + 3 = 15.
    ASSERT_TRUE(lznt1_decompress(simple, out));
    // The nineteenth byte checks that nothing was written past the 18 decoded bytes.
    EXPECT_EQ(std::string(out.begin(), out.begin() + 19), std::string("abcabcabcabcabcabc") + '\0');

    std::fill(out.begin(), out.end(), 0);
    ASSERT_TRUE(lznt1_decompress(split, out));
    EXPECT_EQ(std::string(out.begin(), out.begin() + 23), "ABCDEFGHIJKLMNOPQRSTABC");

    ASSERT_TRUE(lznt1_decompress(stored, out));
    EXPECT_EQ(out, bytes(stored.begin() + 2, stored.end()));

    // Flag 0x01 makes the first token the match word 0x1000, and at output position 0 any match
    // points before the start.
    bytes bad_offset{0x03, 0xB0, 0x01, 0x00, 0x10}; // a match before the chunk's start
    EXPECT_FALSE(lznt1_decompress(bad_offset, out));
    // Header 0xB010 claims 0x10 + 3 = 19 bytes, but only four are given.
    bytes too_long{0x10, 0xB0, 0x00, 'a'}; // chunk longer than the input
    EXPECT_FALSE(lznt1_decompress(too_long, out));
}

TEST(lznt1, round_trip_fills_each_chunk_of4096)
{
    std::mt19937 random(7);
    bytes plain(3 * 4096 + 1000);
    // Stretches of 300 bytes alternate between a repeated phrase and random bytes, so chunks hold
    // both matches and literals; the last chunk is 1000 bytes.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = (i / 300) % 2 ? uint8_t(random()) : uint8_t("repeat me "[i % 10]);
    bytes out(plain.size() + 5000, 0xEE);
    std::fill(out.begin(), out.end(), 0);
    ASSERT_TRUE(lznt1_decompress(ntfs_fixture::lznt1_compress(plain), out));
    EXPECT_EQ(bytes(out.begin(), out.begin() + plain.size()), plain);
    // The 5000 bytes past the plain text stay zero, since decoding writes no more than it decodes.
    EXPECT_EQ(bytes(out.begin() + plain.size(), out.end()), bytes(5000, 0));

    bytes small(100); // output full before the input ends
    // Decoding stops when the 100-byte output is full and still reports success.
    ASSERT_TRUE(lznt1_decompress(ntfs_fixture::lznt1_compress(plain), small));
    EXPECT_EQ(small, bytes(plain.begin(), plain.begin() + 100));
}

TEST(cluster_bitmap, counts_clear_bits_of_any_range)
{
    // Bits count from the lowest bit of each byte, so 0b10110001 has bits 0, 4, 5 and 7 set and
    // bits 1, 2, 3 and 6 clear. Over all 32 bits that gives 4 + 0 + 8 + 7 = 19. Range 23-24 takes
    // clear bit 23 and set bit 24, giving 1, and a zero count gives 0.
    const bytes bitmap{0b10110001, 0xFF, 0x00, 0b00000001};
    struct row { uint64_t first, count, clear; };
    const row rows[] = {{0, 8, 4}, {1, 3, 3}, {4, 12, 1}, {8, 8, 0}, {16, 8, 8}, {0, 32, 19}, {23, 2, 1}, {5, 0, 0}};
    for (const row& r : rows)
        EXPECT_EQ(platform::count_clear_bits(bitmap, r.first, r.count), r.clear) << r.first;
}
