// Each format's walker over real files: the exact size and the extension,
// the true end found with junk right behind the file, and broken structures
// refused.
#include "counting_source.h"
#include "libcarve/carver.h"
#include "samples.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace libcarve;
using libcarve_test::carver_for;
using libcarve_test::named;
using libcarve_test::sample;
using libcarve_test::samples;

namespace {

// What a scan's walker sees of a device whose blocks come and go: stretches
// handed out in place, ending at odd offsets, and stretches only copied.
class patchy_source final : public platform::byte_source {
public:
    explicit patchy_source(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool read(uint64_t offset, void* out, size_t length) override { return platform::memory_source(bytes_).read(offset, out, length); }
    uint64_t size() const override { return bytes_.size(); }
    const uint8_t* view(uint64_t offset, size_t& length) override
    {
        constexpr uint64_t stretch = 1000;
        if (offset >= bytes_.size() || (offset / stretch) % 2 == 1)
            return nullptr;
        length = size_t(std::min<uint64_t>((offset / stretch + 1) * stretch, bytes_.size()) - offset);
        return bytes_.data() + offset;
    }

private:
    const std::vector<uint8_t>& bytes_;
};

// A device that does not tell its length: only reading finds its end.
class unknown_length_source final : public platform::byte_source {
public:
    explicit unknown_length_source(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool read(uint64_t offset, void* out, size_t length) override { return bytes_.read(offset, out, length); }
    uint64_t size() const override { return unknown_size; }

private:
    platform::memory_source bytes_;
};

found_file walk_through(platform::byte_source& source, const std::vector<uint8_t>& bytes)
{
    const carver* c = carver_for(bytes);
    if (!c)
        return {};
    reader r(source, 0, bytes.size());
    return carve_one(*c, r);
}

found_file walk(const std::vector<uint8_t>& bytes)
{
    platform::memory_source source(bytes);
    return walk_through(source, bytes);
}

// Junk that cannot pass for a line end or a frame sync right after a file.
std::vector<uint8_t> with_junk_behind(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out = bytes;
    std::vector<uint8_t> tail = libcarve_test::junk(3000, 99);
    tail[0] = 0xA5;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// A file as it lies on a volume: junk right behind it, but behind a text file
// without an end mark the zeros of its last sector first, as only they tell
// where it ends.
std::vector<uint8_t> as_on_a_volume(const sample& s)
{
    static const std::set<std::string> unmarked = {"unclosed.html", "letter.eml", "inbox.mbox"};
    if (!unmarked.count(s.name))
        return with_junk_behind(s.bytes);
    std::vector<uint8_t> bytes = s.bytes;
    bytes.resize((bytes.size() / 512 + 1) * 512, 0);
    return with_junk_behind(bytes);
}

} // namespace

TEST(walkers, every_real_file_measures_to_its_size_and_type)
{
    if (samples().empty())
        return test_support::skip_missing("python3");
    std::set<std::string> extensions;
    for (const sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const found_file file = walk(as_on_a_volume(s));
        EXPECT_EQ(file.size, s.bytes.size());
        ASSERT_NE(file.extension, nullptr);
        EXPECT_STREQ(file.extension, s.extension.c_str());
        extensions.insert(s.extension);
    }
    // The samples cover the office formats inside zip and ole.
    for (const char* kind : {"docx", "xlsx", "pptx", "odt", "ods", "odp", "epub", "jar", "apk", "doc", "xls", "ppt"})
        EXPECT_TRUE(extensions.count(kind)) << kind;
}

TEST(walkers, tell_a_size_a_header_claims_from_one_the_content_proves)
{
    if (samples().empty())
        return test_support::skip_missing("python3");
    // A size field over content no walk reads (a movie's data, a wave's
    // samples, a bitmap's pixels, a database's pages); a live webm's segment
    // of unknown size is walked to its last element instead.
    const std::set<std::string> claimed = {"wav", "avi", "webp", "mp4", "mov", "m4a", "3gp",
                                           "bmp", "sqlite", "psd", "mkv", "aiff", "aifc", "au",
                                           "heic", "avif"};
    // Checksums, or a walk of every byte up to the end.
    const std::set<std::string> proven = {"jpg", "png",  "gif",  "gz",  "bz2",  "xz",  "7z",
                                          "rar", "ogg",  "flac", "zip", "docx", "xlsx", "pptx",
                                          "odt", "ods",  "odp",  "epub", "jar", "apk"};
    // An Outlook store of 4 KiB pages: its header alone, its maps unwalked.
    const std::set<std::string> claimed_files = {"cached.ost"};
    for (const sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const size_proof expected = claimed.count(s.extension) || claimed_files.count(s.name) ? size_proof::claimed
                                    : proven.count(s.extension) ? size_proof::proven
                                                                : size_proof::walked;
        EXPECT_EQ(int(walk(with_junk_behind(s.bytes)).proof), int(expected));
    }
}

TEST(walkers, a_file_read_partly_in_place_measures_the_same)
{
    if (samples().empty())
        return test_support::skip_missing("python3");
    for (const sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const std::vector<uint8_t> bytes = as_on_a_volume(s);
        patchy_source patchy(bytes);
        EXPECT_EQ(walk_through(patchy, bytes).size, s.bytes.size());
    }
}

TEST(walkers, a_device_that_does_not_tell_its_length_measures_the_same)
{
    if (samples().empty())
        return test_support::skip_missing("python3");
    for (const sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const std::vector<uint8_t> bytes = as_on_a_volume(s);
        const carver* c = carver_for(bytes);
        ASSERT_NE(c, nullptr);
        // The walk may run past the device's end, as a scan's does when the
        // length is not known.
        const uint64_t limit = bytes.size() + 300000;
        unknown_length_source unknown(bytes);
        reader r(unknown, 0, limit);
        const found_file file = carve_one(*c, r);
        EXPECT_EQ(file.size, s.bytes.size());
        platform::memory_source known(bytes);
        reader k(known, 0, limit);
        EXPECT_EQ(carve_one(*c, k).size, file.size);
    }
}

TEST(walkers, a_file_cut_short_is_not_a_file)
{
    if (samples().empty())
        return test_support::skip_missing("python3");
    // Streams of frames or pages are whole up to any frame; they end where the
    // device does. A gzip file's first member is a gzip file by itself.
    const std::set<std::string> streams = {"mp3", "mpg", "ogg", "webm", "flv"};
    for (const sample& s : samples()) {
        // A page without a closing tag, and mail, end where their text does.
        if (streams.count(s.extension) || s.extension == "eml" || s.extension == "mbox" || s.name == "members.gz" ||
            s.name == "unclosed.html")
            continue;
        SCOPED_TRACE(s.name);
        std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + ptrdiff_t(s.bytes.size() * 8 / 10));
        EXPECT_EQ(walk(cut).size, 0u);
    }
}

TEST(walkers, a_broken_structure_is_not_a_file)
{
    if (samples().empty())
        return test_support::skip_missing("python3");
    struct damage {
        const char* file;
        int64_t at; // from the start, or from the end when negative
        const char* what;
    };
    const damage cases[] = {
        {"picture.png", 29, "header chunk checksum"},
        {"data.gz", -1, "length in the trailer"},
        {"stored.gz", 11, "stored block length"},
        {"data.bz2", -2, "combined checksum"},
        {"data.xz", -8, "backward size in the footer"},
        {"archive.7z", -3, "next header"},
        {"new.rar", 14, "block header"},
        {"old.rar", 9, "main header"},
        {"voice.ogg", 40, "first page"},
        {"plain.zip", -6, "central directory offset"},
        {"store.sqlite", 28, "page count"},
        {"tone.flac", 700, "frame data"},
        {"report.doc", 0x4C, "allocation table sector"},
        {"photo.jpg", 3, "first marker"},
        {"updated.pdf", -12, "startxref"},
        {"video.mkv", 4, "EBML header size"},
        {"sound.wav", 12, "first chunk id"},
        {"prog.elf", 0x3A, "section header size"},
        {"gnu.tar", 4608 + 100, "second header's checksum"},
        {"gnu.tar", 8192 + 5, "end-of-archive block"},
        {"mono.ttf", 12 + 16 * 17 + 15, "last table's length"},
        {"face.otf", 3150, "OS/2 table checksum"},
        {"pair.ttc", 11, "font count"},
        {"face.woff", 11, "length"},
        {"face.woff2", 23, "compressed size"},
        {"tone.aiff", 12, "first chunk id"},
        {"tone.aifc", 7, "form size"},
        {"voice.au", 11, "data size"},
        {"still.heic", 31, "meta box size"},
        {"still.avif", 31, "meta box size"},
        {"nikon.nef", 16 + 2 + 12 * 6 + 8, "strip offset"},
        {"clip.wmv", 30 + 40, "file size"},
        {"song.wma", -60, "index object size"},
        {"clip.flv", 13 + 11 + 53 + 3, "first tag's size after it"},
        {"system.evtx", 4096 + 65536 + 60, "second chunk's header"},
        {"user.regf", 4096 + 8192 + 9, "second bin's size"},
        {"notes.lnk", 0x4C + 2, "first item id's size"},
        {"mail.pst", 0xB8, "file end"},
        {"mail.pst", 500, "a byte only the full header checksum covers"},
        {"mail.pst", 0x4400 + 253952 + 100, "second allocation map's bits"},
        {"offline.ost", 0x4400 + 505, "allocation map's own offset"},
        {"doc.ps", -3, "last end comment"},
        {"preview.eps", 24, "preview length"},
        {"letter.eml", 36, "a field's colon"},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(std::string(d.file) + ": " + d.what);
        const sample* s = named(d.file);
        if (!s)
            continue;
        std::vector<uint8_t> bytes = s->bytes;
        const size_t at = d.at < 0 ? size_t(int64_t(bytes.size()) + d.at) : size_t(d.at);
        ASSERT_LT(at, bytes.size());
        bytes[at] ^= 0x5A;
        EXPECT_NE(walk(with_junk_behind(bytes)).size, s->bytes.size());
        EXPECT_EQ(walk(bytes).size, 0u);
    }
}

TEST(walkers, an_outlook_store_is_walked_by_its_header_and_maps_alone)
{
    const sample* pst = named("mail.pst");
    if (!pst)
        return test_support::skip_missing("python3");
    // The header and two maps 248 KiB apart: a few KiB read, not the half
    // MiB around them.
    libcarve_test::counting_source source(pst->bytes, pst->bytes.size());
    reader r(source, 0, pst->bytes.size());
    const carver* c = carver_for(pst->bytes);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(carve_one(*c, r).size, pst->bytes.size());
    EXPECT_LE(source.read_so_far, 16u << 10);
}

TEST(walkers, reader_finds_text_across_its_window_edge)
{
    std::vector<uint8_t> bytes(200000, 'x');
    const size_t at = 65536 - 3; // the needle straddles the first window
    std::memcpy(bytes.data() + at, "%%EOF", 5);
    platform::memory_source source(bytes);
    reader r(source, 0, bytes.size());
    EXPECT_EQ(r.find(0, "%%EOF"), at);
    EXPECT_EQ(r.find(at + 1, "%%EOF"), reader::npos);
    reader bounded(source, 0, at + 4); // the limit cuts the needle
    EXPECT_EQ(bounded.find(0, "%%EOF"), reader::npos);
    EXPECT_EQ(bounded.le32(at + 1), 0u);
    EXPECT_FALSE(bounded.ok());
}

TEST(walkers, a_zip_member_inside_a_larger_zip_is_walked_no_further_than_the_archive)
{
    const sample* zip = named("plain.zip");
    if (!zip)
        return test_support::skip_missing("python3");
    // The second member's header, as if it lay at a sector start: its
    // entries walk to the archive's directory, whose end record counts from
    // the archive's start, not the member's.
    const std::string bytes(zip->bytes.begin(), zip->bytes.end());
    const size_t member = bytes.find("PK\3\4", 1);
    ASSERT_NE(member, std::string::npos);
    const std::vector<uint8_t> from_member(zip->bytes.begin() + ptrdiff_t(member), zip->bytes.end());
    const uint64_t device = 64u << 20;
    libcarve_test::counting_source source(from_member, device);
    reader r(source, 0, device);
    EXPECT_EQ(carve_one(*carver_for(from_member), r).size, 0u);
    EXPECT_LT(source.read_so_far, 1u << 20);
}

TEST(walkers, a_tar_ends_at_its_zero_blocks_or_the_zero_record_padding_after_them)
{
    const sample* tar = named("pax.tar");
    if (!tar)
        return test_support::skip_missing("python3");
    // The members and the two zero blocks, then the record's padding.
    const size_t archive = 16896;
    ASSERT_EQ(tar->bytes.size(), 20480u);
    std::vector<uint8_t> bytes(tar->bytes.begin(), tar->bytes.begin() + archive);
    EXPECT_EQ(walk(with_junk_behind(bytes)).size, archive);
    bytes.resize(tar->bytes.size() + 512, 0);
    EXPECT_EQ(walk(bytes).size, tar->bytes.size());
}

TEST(walkers, a_sun_audio_file_of_unknown_size_is_not_reported)
{
    const sample* au = named("voice.au");
    if (!au)
        return test_support::skip_missing("python3's sunau module");
    std::vector<uint8_t> bytes = au->bytes;
    std::fill(bytes.begin() + 8, bytes.begin() + 12, 0xFF);
    // A device and a configured limit large enough for the size it would read as.
    const uint64_t device = 8ULL << 30;
    libcarve_test::counting_source source(bytes, device);
    reader r(source, 0, device);
    EXPECT_EQ(carve_one(*carver_for(bytes), r).size, 0u);
}

TEST(walkers, a_closed_page_ends_after_its_blank_lines_where_slack_follows_them)
{
    const std::string page = "<!DOCTYPE html>\n<html><body>" + std::string(700, 'p') + "</body></html>";
    struct ending {
        std::string tail;  // after the closing tag
        std::string after; // what lies behind the file
        size_t taken;      // bytes of the tail that belong to the page
    };
    const ending cases[] = {
        {"\n", std::string(600, '\0'), 1},
        {"\n\n", std::string(600, '\0'), 2},
        {"\r\n\r\n\r\n", std::string(600, '\0'), 6},
        {"\n \n", std::string(600, '\0'), 3},
        // Text behind the blank lines: only one line end is surely the page's.
        {"\n\n", "next file", 1},
        {"", std::string(600, '\0'), 0},
    };
    for (const ending& e : cases) {
        SCOPED_TRACE(testing::PrintToString(e.tail) + " then " + testing::PrintToString(e.after.substr(0, 4)));
        const std::string file = page + e.tail + e.after;
        EXPECT_EQ(walk(std::vector<uint8_t>(file.begin(), file.end())).size, page.size() + e.taken);
    }
}

TEST(walkers, a_page_without_its_closing_tag_ends_with_its_text)
{
    const sample* page = named("unclosed.html");
    if (!page)
        return test_support::skip_missing("python3");
    struct after {
        std::vector<uint8_t> bytes;
        uint64_t size; // 0: where the page ends is not known
        const char* what;
    };
    const after cases[] = {
        {std::vector<uint8_t>(1024, 0), page->bytes.size(), "zeros"},
        {{0x01, 'x', 'y'}, 0, "a byte that is not text"},
        // Old data that reads as text up to a zero of its own.
        {{'x', 'y', 0xC3, 0xA9, '\n', 'z', 0x00, 0x02}, 0, "a few text bytes of junk"},
    };
    for (const after& a : cases) {
        SCOPED_TRACE(a.what);
        std::vector<uint8_t> bytes = page->bytes;
        bytes.insert(bytes.end(), a.bytes.begin(), a.bytes.end());
        EXPECT_EQ(walk(bytes).size, a.size);
    }
    // Text that never ends within the type's limit is no page.
    std::vector<uint8_t> endless = page->bytes;
    endless.resize(endless.size() + 4096, 'a');
    platform::memory_source source(endless);
    reader r(source, 0, endless.size() - 100);
    EXPECT_EQ(carve_one(*carver_for(endless), r).size, 0u);
}
