// The six operations over disk images: every file found where it lies with
// its true size and read back byte for byte, through an image file and
// through a volume of the image backend; pause, stop, configuration, and
// the device never written.
#include "libcarve/libcarve.h"
#include "platform/debug_log.h"
#include "platform/volumes.h"
#include "damaged_image.h"
#include "samples.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

using namespace libcarve_test;
using test_support::scratch_dir;

namespace {

// One file the scan reported. The defaulted == compares extension, offset and size, and tests
// compare whole vectors, so files must also come in the expected order.
struct found {
    std::string extension;
    int64_t offset;
    int64_t size;
    bool operator==(const found&) const = default;
};

struct collector {
    std::vector<found> files;
    // Receives the user pointer deep_scan set, and copies the extension into a string before the
    // call returns.
    static void on_found(void* user, const char* extension, int64_t offset, int64_t size)
    {
        static_cast<collector*>(user)->files.push_back({extension, offset, size});
    }
};

// Runs one scan to completion on this thread. It can hand back the scan's return value and the
// progress the control block held at the end.
std::vector<found> deep_scan(const std::string& device, int64_t* result = nullptr, double* progress = nullptr)
{
    collector c;
    libcarve::carve_control_s control;
    control.user = &c;
    control.callback = collector::on_found;
    const int64_t r = libcarve::scan(&control, device.c_str());
    if (result)
        *result = r;
    if (progress)
        *progress = control.progress;
    return c.files;
}

// base is subtracted from each offset, so a negative base adds to it. At 1046, -start turns
// partition offsets into disk offsets.
std::vector<found> expected(const std::vector<placed>& where, int64_t base = 0)
{
    std::vector<found> out;
    for (const placed& p : where)
        out.push_back({p.file->extension, int64_t(p.offset) - base, int64_t(p.file->bytes.size())});
    return out;
}

// What the raw engine does to write a found file out: seek, then read 8 KiB at a time.
std::vector<uint8_t> recover(const std::string& device, int64_t offset, int64_t size)
{
    std::vector<uint8_t> out;
    libcarve::carve_handle* h = libcarve::open(device.c_str());
    if (!h)
        return out;
    // A seek that fails leaves out empty. The handle is still closed.
    if (libcarve::seek(h, offset, 0) >= 0) {
        std::vector<uint8_t> buffer(8192);
        for (int64_t left = size; left > 0;) {
            const int32_t got = libcarve::read(h, buffer.data(), 8192);
            if (got <= 0)
                break;
            // The last 8 KiB read is trimmed to what is left, so the result is exactly size bytes
            // unless reads stop early.
            out.insert(out.end(), buffer.begin(), buffer.begin() + std::min<int64_t>(got, left));
            left -= got;
        }
    }
    libcarve::close(h);
    return out;
}

void write_image(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The file is made at full size first, then written, so long runs of zeros need not be written
    // out.
    test_support::make_sparse_file(path, bytes.size());
    test_support::write_bytes(path, 0, bytes);
}

std::vector<const sample*> shuffled_samples(uint32_t seed)
{
    std::vector<const sample*> files;
    for (const sample& s : samples())
        files.push_back(&s);
    // The order is fixed for a seed within one standard library, since std::shuffle's algorithm is
    // left to the library.
    std::shuffle(files.begin(), files.end(), std::mt19937(seed));
    return files;
}

class scan : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (samples().empty())
            return test_support::skip_missing("python3");
        // The library is reset with no configuration before and after each test, so a
        // configuration loaded by one test never reaches the next.
        libcarve::initialise(nullptr);
    }
    void TearDown() override { libcarve::initialise(nullptr); }
    scratch_dir dir;
};

} // namespace

TEST_F(scan, finds_every_file_with_its_true_size_and_reads_it_back_exactly)
{
    std::vector<placed> where;
    const std::vector<uint8_t> image = layout(shuffled_samples(5), where, 11);
    const std::string path = dir.file("wiped.img");
    write_image(path, image);

    double progress = 0;
    const std::vector<found> files = deep_scan(path, nullptr, &progress);
    // The scan must report every sample, in the order layout placed them, with offset and size
    // exact.
    EXPECT_EQ(files, expected(where));
    EXPECT_EQ(progress, 1.0);
    for (const placed& p : where) {
        SCOPED_TRACE(p.file->name);
        EXPECT_EQ(recover(path, int64_t(p.offset), int64_t(p.file->bytes.size())), p.file->bytes);
    }
    // The image file is byte for byte unchanged after the scan and every read.
    EXPECT_EQ(test_support::read_file(path), image); // nothing written
}

namespace {

// Past the eighth byte, zeros: a shift by 64 or more is undefined.
void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
}

// A zip of stored members (no checksums: the walk does not read them).
std::vector<uint8_t> stored_zip(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
{
    std::vector<uint8_t> zip, directory;
    auto common = [](std::vector<uint8_t>& out, const std::string& name, size_t size) {
        put_le(out, 20, 2); // version needed
        put_le(out, 0, 2);  // flags
        put_le(out, 0, 2);  // stored
        put_le(out, 0, 4);  // time and date
        put_le(out, 0, 4);  // crc
        put_le(out, size, 4);
        put_le(out, size, 4);
        put_le(out, name.size(), 2);
        put_le(out, 0, 2); // extra
    };
    for (const auto& [name, data] : members) {
        const size_t at = zip.size();
        // Local file header signature, then the fields shared with the directory entry, the name
        // and the stored data.
        put_le(zip, 0x04034B50, 4);
        common(zip, name, data.size());
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());
        put_le(directory, 0x02014B50, 4);
        put_le(directory, 20, 2); // version made by
        common(directory, name, data.size());
        put_le(directory, 0, 2 + 2 + 2 + 4); // comment, disk, attributes
        // The directory entry points back at its member's local header.
        put_le(directory, at, 4);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const size_t directory_at = zip.size();
    zip.insert(zip.end(), directory.begin(), directory.end());
    // End of central directory record: disk numbers, entry counts on this disk and in all,
    // directory size and offset, and a zero-length comment.
    put_le(zip, 0x06054B50, 4);
    put_le(zip, 0, 4);
    put_le(zip, members.size(), 2);
    put_le(zip, members.size(), 2);
    put_le(zip, directory.size(), 4);
    put_le(zip, directory_at, 4);
    put_le(zip, 0, 2);
    return zip;
}

} // namespace

TEST_F(scan, files_across_block_edges_are_found_and_files_inside_them_are_not)
{
    // A zip that starts just before the first 4 MiB edge and spans three
    // more, holding a picture at a sector start of its own; the samples
    // after it straddle the next edge.
    const sample* picture = nullptr;
    for (const sample& s : samples())
        if (s.extension == "png")
            picture = &s;
    ASSERT_NE(picture, nullptr);
    const uint64_t mib = 1 << 20;
    // The 30-byte local header plus a 482-byte name puts the picture's data 512 bytes into the
    // zip. With the zip on a sector start, the picture is on one too.
    const std::string name = std::string(512 - 30 - 4, 'p') + ".png"; // the picture's data at 512
    // 4 MiB less 16 KiB, a sector start just before the first 4 MiB edge.
    const uint64_t zip_at = 4 * mib - 16 * 1024;
    const uint64_t zip_size_wanted = 16 * mib - 150 * 1024 - zip_at;
    // About 1 KiB is left for headers, names and the directory, so the zip ends near 150 KiB short
    // of 16 MiB.
    std::vector<uint8_t> filler = junk(size_t(zip_size_wanted - picture->bytes.size() - 1024), 3);
    const sample zip{"big.zip", "zip", stored_zip({{name, picture->bytes}, {"filler.bin", filler}})};
    // stored_zip copied the filler into the zip, so this copy is freed.
    filler.clear();

    std::vector<placed> where;
    std::vector<const sample*> files = shuffled_samples(7);
    files.insert(files.begin(), &zip);
    std::vector<uint8_t> image = layout(files, where, 12);
    // layout put the zip a few sectors past 4096. Prepending shift zeros moves it to zip_at
    // exactly, and every recorded offset moves with it.
    const uint64_t shift = zip_at - where.front().offset;
    image.insert(image.begin(), size_t(shift), 0);
    for (placed& p : where)
        p.offset += shift;
    // The first sample after the zip starts before 16 MiB, and the last starts after it, so some
    // sample crosses that edge.
    ASSERT_LT(where[1].offset, 16 * mib);
    ASSERT_GT(where.back().offset, 16 * mib);
    const std::string path = dir.file("edges.img");
    write_image(path, image);

    // The picture inside the zip is not reported; only the zip and the samples are.
    EXPECT_EQ(deep_scan(path), expected(where));
}

// An archive of many members, one of them a picture and one an archive of
// its own: found whole, once; cut short, it is no file, and the files inside
// it are found as they lie.
TEST_F(scan, an_archive_is_found_whole_and_a_cut_one_gives_the_files_inside_it)
{
    const sample* picture = named("picture.png");
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> inner = ustar({{"a.bin", junk(5000, 7)}, {"b.bin", junk(100, 8)}});
    tar_members members;
    for (int i = 0; i < 300; ++i)
        members.push_back({"member" + std::to_string(i), junk(3000, uint32_t(100 + i))});
    members[100] = {"inner.tar", inner};
    members[150] = {"picture.png", picture->bytes};
    std::vector<uint64_t> data_at; // of each member
    // A member's data follows its 512-byte header, and each data is padded to 512. Member 0's data
    // is at 512, and member 1's at 512 + 3072 + 512 = 4096.
    for (uint64_t at = 0; const auto& [name, data] : members) {
        data_at.push_back(at + 512);
        at += 512 + (data.size() + 511) / 512 * 512;
    }
    const uint64_t inner_at = data_at[100], picture_at = data_at[150], cut_at = data_at[200];
    const std::vector<uint8_t> tar = ustar(members);
    const int64_t start = 64 * 1024;
    // The image is 64 KiB of zeros, the first length bytes of the tar, then 64 KiB of random
    // bytes.
    auto image_of = [&](size_t length) {
        std::vector<uint8_t> image(size_t(start), 0);
        image.insert(image.end(), tar.begin(), tar.begin() + ptrdiff_t(length));
        const std::vector<uint8_t> after = junk(64 * 1024, 9);
        image.insert(image.end(), after.begin(), after.end());
        return image;
    };
    write_image(dir.file("whole.img"), image_of(tar.size()));
    // Whole, the tar is the one file found. Its inner tar and picture are not reported apart.
    EXPECT_EQ(deep_scan(dir.file("whole.img")), (std::vector<found>{{"tar", start, int64_t(tar.size())}}));
    // Cut 1000 bytes into member 200's data, the tar is not found. The inner tar and the picture,
    // both before the cut, are found at their device offsets.
    write_image(dir.file("cut.img"), image_of(size_t(cut_at + 1000)));
    EXPECT_EQ(deep_scan(dir.file("cut.img")),
              (std::vector<found>{{"tar", start + int64_t(inner_at), int64_t(inner.size())},
                                  {"png", start + int64_t(picture_at), int64_t(picture->bytes.size())}}));
}

// A gzip stream far longer than the blocks the scan keeps: its walk reads
// most of it from the device on its own, a chunk ahead of the inflating,
// and finds its end; a picture after it is found too.
TEST_F(scan, a_stream_longer_than_the_blocks_kept_is_walked_to_its_end)
{
    if (const std::string tool = test_support::missing_program({"gzip", "base64"}); !tool.empty())
        return test_support::skip_missing(tool);
    const std::string stream = dir.file("long.gz");
    // About 120 MB of random bytes in base64 text, compressed quickly into a gzip stream far
    // longer than a scan block.
    ASSERT_EQ(test_support::run("head -c 120000000 /dev/urandom | base64 -w 0 | gzip -1 > '" + stream + "'"), 0);
    const std::vector<uint8_t> gz = test_support::read_file(stream);
    const sample* picture = named("picture.png");
    ASSERT_NE(picture, nullptr);
    // The picture sits on a sector start at least 3585 bytes past the stream's end.
    const uint64_t picture_at = (gz.size() + 4096) / 512 * 512;
    const std::string image = dir.file("long.img");
    test_support::make_sparse_file(image, picture_at + picture->bytes.size() + 4096);
    test_support::write_bytes(image, 0, gz);
    test_support::write_bytes(image, picture_at, picture->bytes);
    EXPECT_EQ(deep_scan(image), (std::vector<found>{{"gz", 0, int64_t(gz.size())},
                                                    {"png", int64_t(picture_at), int64_t(picture->bytes.size())}}));
}

// Bad sectors, as a disk's ddrescue map marks them: the block holding them
// is narrowed down to them and the rest of it scanned; a file over one is
// found with its true extent, while a read over the sector itself fails; the
// scan counts them.
TEST_F(scan, bad_sectors_are_narrowed_down_counted_and_passed)
{
    const std::vector<uint8_t> first = stored_zip({{"a.txt", junk(8192, 1)}});
    const std::vector<uint8_t> second = stored_zip({{"b.txt", junk(2000, 2)}});
    // The first zip at sector 16, the second at sector 64, and the scan block of 4 MiB.
    const uint64_t first_at = 16 * 512, second_at = 64 * 512, block = 4u << 20;
    std::vector<uint8_t> image(block + (1 << 20), 0);
    std::copy(first.begin(), first.end(), image.begin() + first_at);
    std::copy(second.begin(), second.end(), image.begin() + second_at);
    // Taken as half-open sector ranges, these hold 1 + 1 + 2 = 4 sectors. Sector 20 is inside the
    // first zip, sector 63 is just before the second, and two sectors are in the second block.
    const test_support::damaged_image disk(image, {{16 + 4, 16 + 5}, {63, 64}, {block / 512 + 10, block / 512 + 12}});

    int64_t unreadable = -1;
    EXPECT_EQ(deep_scan("\\\\.\\PhysicalDrive0", &unreadable),
              (std::vector<found>{{"zip", int64_t(first_at), int64_t(first.size())},
                                  {"zip", int64_t(second_at), int64_t(second.size())}}));
    // The scan returns the count of unreadable sectors it met.
    EXPECT_EQ(unreadable, 4);
    libcarve::carve_handle* h = libcarve::open("\\\\.\\PhysicalDrive0");
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> buffer(8192);
    EXPECT_EQ(libcarve::seek(h, int64_t(first_at), 0), int64_t(first_at));
    // Sixteen sectors from sector 16 take in bad sector 20, so the read returns -1. A four-sector
    // read after it still returns its full length.
    EXPECT_EQ(libcarve::read(h, buffer.data(), 8192), -1);
    EXPECT_EQ(libcarve::read(h, buffer.data(), 4 * 512), 4 * 512);
    libcarve::close(h);
    // Clears the disk list so later tests see no disks.
    test_support::use_disks({});
}

namespace {

void put_be32(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void put_text(std::vector<uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// A wave file whose header claims `content` as its samples.
std::vector<uint8_t> wav_claiming(const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> wav;
    put_text(wav, "RIFF");
    // RIFF size: 4 for "WAVE", 24 for the fmt chunk with its header, 8 for the data chunk header,
    // then the content.
    put_le(wav, 4 + 24 + 8 + content.size(), 4);
    put_text(wav, "WAVEfmt ");
    put_le(wav, 16, 4);
    put_le(wav, 1, 2);          // PCM
    put_le(wav, 2, 2);          // channels
    put_le(wav, 44100, 4);      // samples a second
    // Bytes a second are the sample rate times 4 bytes a frame: two channels of 16 bits.
    put_le(wav, 44100 * 4, 4);  // bytes a second
    put_le(wav, 4, 2);          // bytes a sample
    put_le(wav, 16, 2);         // bits
    put_text(wav, "data");
    put_le(wav, content.size(), 4);
    wav.insert(wav.end(), content.begin(), content.end());
    return wav;
}

// A movie whose data box claims `content`.
std::vector<uint8_t> mp4_claiming(const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> mp4;
    // A 20-byte ftyp box: size, type, major brand, minor version 0 and one compatible brand.
    put_be32(mp4, 20);
    put_text(mp4, "ftypisom");
    put_be32(mp4, 0);
    put_text(mp4, "isom");
    // An empty moov box of 8 bytes, then an mdat whose size covers its header and the content.
    put_be32(mp4, 8);
    put_text(mp4, "moov");
    put_be32(mp4, 8 + content.size());
    put_text(mp4, "mdat");
    mp4.insert(mp4.end(), content.begin(), content.end());
    return mp4;
}

// An image with a claimed container at 4 KiB over 64 KiB of random content,
// into which `inside` are written at the sector starts given, then a file
// of its own behind it.
struct claimed_volume {
    std::vector<uint8_t> image;
    uint64_t container_at = 4096;
    uint64_t container_size = 0;
    uint64_t after_at = 0;
};

claimed_volume volume_claiming(std::vector<uint8_t> (*container)(const std::vector<uint8_t>&),
                               const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& inside,
                               const std::vector<uint8_t>& after)
{
    claimed_volume v;
    // The container's header length, taken from one made with no content: 44 bytes for the wave
    // file, 36 for the movie.
    const size_t header = container({}).size();
    std::vector<uint8_t> content = junk(64 * 1024, 21);
    for (const auto& [at, bytes] : inside)
        std::copy(bytes.begin(), bytes.end(), content.begin() + ptrdiff_t(at - v.container_at - header));
    const std::vector<uint8_t> bytes = container(content);
    v.container_size = bytes.size();
    v.image.assign(v.container_at, 0);
    v.image.insert(v.image.end(), bytes.begin(), bytes.end());
    // The container's end is padded to a sector and 1024 more zeros, so the file after it starts
    // on a sector.
    v.image.resize((v.image.size() + 511) / 512 * 512 + 1024, 0);
    v.after_at = v.image.size();
    v.image.insert(v.image.end(), after.begin(), after.end());
    v.image.resize(v.image.size() + 8192, 0);
    return v;
}

struct claiming_container {
    const char* extension;
    std::vector<uint8_t> (*make)(const std::vector<uint8_t>&);
};
const claiming_container claiming_containers[] = {{"wav", wav_claiming}, {"mp4", mp4_claiming}};

} // namespace

TEST_F(scan, photos_written_over_a_claimed_extent_are_found_and_end_it)
{
    const sample* jpg = named("photo.jpg");
    const sample* png = named("picture.png");
    const sample* pdf = named("updated.pdf");
    ASSERT_TRUE(jpg && png && pdf);
    // The photo 8 sectors and the picture 64 sectors into the container, both inside its 64 KiB of
    // content.
    const uint64_t jpg_at = 4096 + 8 * 512, png_at = 4096 + 64 * 512;
    for (const claiming_container& c : claiming_containers) {
        SCOPED_TRACE(c.extension);
        const claimed_volume v = volume_claiming(c.make, {{jpg_at, jpg->bytes}, {png_at, png->bytes}}, pdf->bytes);
        const std::string path = dir.file("claimed.img");
        write_image(path, v.image);

        // The first proven file ends the claimed extent. The container is reported only up to the
        // photo, 4096 bytes, while the picture and the pdf behind the container are found whole.
        const std::vector<found> expected_files = {
            {c.extension, int64_t(v.container_at), int64_t(jpg_at - v.container_at)},
            {"jpg", int64_t(jpg_at), int64_t(jpg->bytes.size())},
            {"png", int64_t(png_at), int64_t(png->bytes.size())},
            {"pdf", int64_t(v.after_at), int64_t(pdf->bytes.size())},
        };
        EXPECT_EQ(deep_scan(path), expected_files);
        EXPECT_EQ(recover(path, int64_t(jpg_at), int64_t(jpg->bytes.size())), jpg->bytes);
        EXPECT_EQ(recover(path, int64_t(png_at), int64_t(png->bytes.size())), png->bytes);
    }
}

TEST_F(scan, a_claimed_extent_without_proven_files_stays_whole)
{
    // Half a photo, a document and a bitmap inside: none proves itself.
    const sample* jpg = named("photo.jpg");
    const sample* pdf = named("updated.pdf");
    const sample* bmp = named("v3.bmp");
    ASSERT_TRUE(jpg && pdf && bmp);
    const std::vector<uint8_t> half_photo(jpg->bytes.begin(), jpg->bytes.begin() + ptrdiff_t(jpg->bytes.size() / 2));
    for (const claiming_container& c : claiming_containers) {
        SCOPED_TRACE(c.extension);
        const claimed_volume v = volume_claiming(
            c.make, {{4096 + 8 * 512, half_photo}, {4096 + 40 * 512, pdf->bytes}, {4096 + 80 * 512, bmp->bytes}}, {});
        const std::string path = dir.file("whole.img");
        write_image(path, v.image);

        // With no file proving itself, the container keeps its full claimed size and nothing
        // inside is reported.
        const std::vector<found> expected_files = {{c.extension, int64_t(v.container_at), int64_t(v.container_size)}};
        EXPECT_EQ(deep_scan(path), expected_files);
    }
}

TEST_F(scan, offsets_of_a_volume_count_from_the_volume_start)
{
    // An MBR disk with one partition at sector 2048 holding the files.
    std::vector<placed> where;
    std::vector<const sample*> few;
    for (const sample& s : samples())
        if (s.extension == "png" || s.extension == "pdf" || s.extension == "docx")
            few.push_back(&s);
    const std::vector<uint8_t> content = layout(few, where, 3);
    const uint64_t start = 2048 * 512;
    const uint32_t sectors = uint32_t((content.size() + 511) / 512);
    std::vector<uint8_t> mbr(512, 0);
    // Partition entry 1 at byte 446: type 0x07 at +4, the start sector 2048 little-endian at +8,
    // and the sector count at +12.
    mbr[446 + 4] = 0x07;
    for (int i = 0; i < 4; ++i) {
        mbr[446 + 8 + i] = uint8_t(2048 >> (8 * i));
        mbr[446 + 12 + i] = uint8_t(sectors >> (8 * i));
    }
    // The 0x55 0xAA boot signature that closes the sector.
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    const std::string disk = dir.file("disk.img");
    // The disk holds the partition's sectors and 1 MiB more behind them.
    test_support::make_sparse_file(disk, start + uint64_t(sectors) * 512 + (1 << 20));
    test_support::write_bytes(disk, 0, mbr);
    test_support::write_bytes(disk, start, content);
    // Makes this image the disk the volume and PhysicalDrive0 paths read. It is cleared at the
    // end.
    test_support::use_disks({disk});

    std::string volume = platform::volumes::volume_for_partition(0, 1);
    ASSERT_FALSE(volume.empty());
    volume.pop_back(); // the engine passes the GUID path without its backslash
    EXPECT_EQ(deep_scan(volume), expected(where));
    const placed& last = where.back();
    EXPECT_EQ(recover(volume, int64_t(last.offset), int64_t(last.file->bytes.size())), last.file->bytes);
    // The whole disk holds the same files, at disk offsets.
    double progress = 0;
    // The same files are found on the whole disk, shifted by the partition's 2048 sectors.
    EXPECT_EQ(deep_scan("\\\\.\\PhysicalDrive0", nullptr, &progress), expected(where, -int64_t(start)));
    EXPECT_EQ(progress, 1.0);
    test_support::use_disks({});
}

TEST(device_reads, seek_is_exact_at_any_byte)
{
    scratch_dir dir;
    const std::vector<uint8_t> image = junk(3 << 20, 8);
    const std::string path = dir.file("bytes.img");
    write_image(path, image);
    // Offsets on and off sector and 4 KiB starts. The last is 100 bytes before the end.
    for (int64_t offset : {0LL, 1LL, 511LL, 513LL, 4097LL, (1LL << 20) + 7, (3LL << 20) - 100}) {
        SCOPED_TRACE(offset);
        const std::vector<uint8_t> got = recover(path, offset, 1000);
        // Clamps the expected length to the image's end: 100 bytes at the last offset.
        const size_t n = size_t(std::min<int64_t>(1000, int64_t(image.size()) - offset));
        EXPECT_EQ(got, std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + ptrdiff_t(n)));
    }
}

TEST_F(scan, configuration_turns_types_off_and_bounds_their_size)
{
    std::vector<placed> where;
    const std::vector<uint8_t> image = layout(shuffled_samples(9), where, 4);
    const std::string path = dir.file("conf.img");
    write_image(path, image);
    const std::string conf = dir.file("Zorvane.conf");
    // jpg is turned off, png capped at 100 bytes, and gz given a 10240-byte minimum. The last line
    // is malformed; it is logged, and initialise still returns 0.
    std::ofstream(conf) << "jpg off\npng max 100\ngz min 10K\nthis line is wrong\n";
    const std::string log = dir.file("debug.log");
    platform::set_debug_log(log);
    EXPECT_EQ(libcarve::initialise(conf.c_str()), 0);
    platform::set_debug_log("");
    const std::vector<uint8_t> logged = test_support::read_file(log);
    EXPECT_NE(std::string(logged.begin(), logged.end()).find("this line is wrong"), std::string::npos);

    std::vector<found> wanted;
    // Every png is dropped, whatever its size.
    for (const found& f : expected(where))
        if (f.extension != "jpg" && f.extension != "png" && !(f.extension == "gz" && f.size < 10240))
            wanted.push_back(f);
    EXPECT_EQ(deep_scan(path), wanted);

    EXPECT_EQ(libcarve::initialise(dir.file("missing.conf").c_str()), -1); // defaults again
    // After the failed load, the scan finds every sample again.
    EXPECT_EQ(deep_scan(path), expected(where));
}

TEST_F(scan, pause_holds_the_scan_and_stop_ends_it)
{
    std::vector<placed> where;
    const std::vector<uint8_t> image = layout(shuffled_samples(2), where, 6);
    const std::string path = dir.file("pause.img");
    write_image(path, image);

    collector c;
    platform::job_control job;
    libcarve::carve_control_s control;
    control.user = &c;
    control.callback = collector::on_found;
    control.job = &job;
    // Paused before the scan starts, so the worker must hold without reporting.
    job.set_paused(true);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        libcarve::scan(&control, path.c_str());
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done.load());
    // progress is read through atomic_ref while the worker may still write it.
    EXPECT_EQ(std::atomic_ref<double>(control.progress).load(), 0.0);
    // A stop while paused ends the scan, so join returns.
    job.stop(1);
    worker.join();
    EXPECT_TRUE(c.files.empty());

    // A scan asked to stop before it starts reports nothing.
    platform::job_control stopped_job;
    stopped_job.stop(1);
    libcarve::carve_control_s stopped;
    stopped.user = &c;
    stopped.callback = collector::on_found;
    stopped.job = &stopped_job;
    // A scan already stopped returns 0 and calls the callback for no file.
    EXPECT_EQ(libcarve::scan(&stopped, path.c_str()), 0);
    EXPECT_TRUE(c.files.empty());
}

TEST(device_reads, a_device_that_cannot_be_read_is_refused)
{
    scratch_dir dir;
    int64_t result = 0;
    EXPECT_TRUE(deep_scan(dir.file("absent.img"), &result).empty());
    // A device that cannot be opened makes the scan return -1 and report nothing.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(libcarve::open(dir.file("absent.img").c_str()), nullptr);
    // A null handle is refused: seek returns -1 and read returns 0.
    EXPECT_EQ(libcarve::seek(nullptr, 0, 0), -1);
    EXPECT_EQ(libcarve::read(nullptr, nullptr, 10), 0);

    const std::string path = dir.file("small.img");
    write_image(path, junk(4096, 1));
    libcarve::carve_handle* h = libcarve::open(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(libcarve::seek(h, 10, 1), -1); // only from the start
    EXPECT_EQ(libcarve::seek(h, -1, 0), -1);
    // A seek past the end of the 4096-byte image succeeds, and the read from there returns 0
    // bytes.
    EXPECT_EQ(libcarve::seek(h, 5000, 0), 5000);
    char buffer[16];
    EXPECT_EQ(libcarve::read(h, buffer, sizeof buffer), 0); // past the end
    EXPECT_EQ(libcarve::close(h), 0);
}
