/*
 * Builds small media files in memory, byte by byte, and checks the names name_from_content derives
 * from their metadata. The files are a JPEG with an EXIF TIFF block, ID3v2-tagged audio, FLAC and
 * Ogg streams with Vorbis comments, and PDFs with an information dictionary. Each case wraps its
 * file in platform::memory_source and passes an extent of offset 0, the whole length and an
 * extension. The returned name is compared with the expected one, where an empty string means no
 * name. The photo and song tests also feed truncated prefixes, and the photo test corrupted bytes,
 * to the parsers with results ignored, so those parts pass as long as nothing crashes.
 */
#include "recovery/names/metadata_fields.h"
#include "recovery/names/metadata_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace names;

namespace {

using bytes = std::vector<uint8_t>;

// Appends the raw characters of text, with no terminator.
void append(bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }
// Writes a 16-bit value in big-endian order when big is set, otherwise little-endian; for example
// 0x1234 gives 12 34 or 34 12.
void put16(bytes& b, uint16_t v, bool big) { big ? b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}) : b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32(bytes& b, uint32_t v, bool big)
{
    // Splits the value into two 16-bit halves and emits the high half first for big-endian and the
    // low half first for little-endian, so each byte lands in the order the TIFF header promises.
    big ? (put16(b, uint16_t(v >> 16), true), put16(b, uint16_t(v), true))
        : (put16(b, uint16_t(v), false), put16(b, uint16_t(v >> 16), false));
}

// A JPEG whose APP1 holds a TIFF with IFD0 (Model, DateTime, the EXIF
// pointer) and an EXIF directory with DateTimeOriginal.
bytes jpeg(bool big, const std::string& model, const std::string& original, const std::string& modified)
{
    // The TIFF header is the byte-order mark, the value 42 and the offset of IFD0, all in the
    // chosen order, so every offset below is relative to the start of tiff.
    bytes tiff;
    append(tiff, big ? "MM" : "II");
    put16(tiff, 42, big);
    put32(tiff, 8, big);
    // IFD0 at 8: three entries, then the next-IFD link; values after.
    const uint32_t values = 8 + 2 + 3 * 12 + 4;
    // The EXIF directory follows the two strings stored after IFD0; with a 13-character model and
    // a 19-character modified time it lands at 50 + 14 + 20 = 84.
    const uint32_t exif_ifd = values + uint32_t(model.size() + 1 + modified.size() + 1);
    put16(tiff, 3, big);
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tiff, tag, big);
        put16(tiff, type, big);
        put32(tiff, count, big);
        put32(tiff, value, big);
    };
    // A value of four bytes or fewer stands in the entry itself.
    if (model.size() + 1 <= 4) {
        // The inline form: type 2 (ASCII), the count including the terminator, then the text
        // padded with zeros to fill the four-byte value field.
        put16(tiff, 0x0110, big);
        put16(tiff, 2, big);
        put32(tiff, uint32_t(model.size() + 1), big);
        append(tiff, model);
        // Pads to exactly four bytes; for an empty model this writes the terminator plus three
        // zeros, so the entry keeps its 12-byte size.
        tiff.insert(tiff.end(), 4 - model.size(), 0);
    } else {
        // Longer models are stored at values, the first byte after IFD0's next-IFD link.
        entry(0x0110, 2, uint32_t(model.size() + 1), values);
    }
    // The modified time follows the model's bytes and its terminator, so its offset depends on the
    // model length.
    entry(0x0132, 2, uint32_t(modified.size() + 1), values + uint32_t(model.size() + 1));
    // Type 4 (LONG) with a count of 1, whose value is the offset of the EXIF directory.
    entry(0x8769, 4, 1, exif_ifd);
    // A zero next-IFD link ends the chain after IFD0.
    put32(tiff, 0, big);
    append(tiff, model), tiff.push_back(0);
    append(tiff, modified), tiff.push_back(0);
    // The EXIF directory holds a single entry.
    put16(tiff, 1, big);
    // The original time sits after the directory's count (2), its one entry (12) and its link (4);
    // with the example above that is 84 + 18 = 102.
    entry(0x9003, 2, uint32_t(original.size() + 1), exif_ifd + 2 + 12 + 4);
    put32(tiff, 0, big);
    append(tiff, original), tiff.push_back(0);

    // Start-of-image, then an APP0-marked segment whose length of 4 covers only its length field
    // and two zero bytes, so the parser must step over a segment before reaching APP1.
    bytes file = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0}; // a JFIF-like segment first
    file.insert(file.end(), {0xFF, 0xE1});
    // The APP1 length counts its own two bytes, the six-byte Exif header and the whole TIFF block,
    // and it is always big-endian whatever order the TIFF uses.
    put16(file, uint16_t(2 + 6 + tiff.size()), true);
    append(file, std::string("Exif\0\0", 6));
    file.insert(file.end(), tiff.begin(), tiff.end());
    // A short scan segment and the end-of-image marker close the file.
    file.insert(file.end(), {0xFF, 0xDA, 0, 2, 1, 2, 3, 0xFF, 0xD9});
    return file;
}

// Builds an ID3v2 tag with an artist frame and a title frame, both in one text encoding, followed
// by a few trailing bytes of audio.
bytes id3(uint8_t version, uint8_t encoding, const bytes& artist, const bytes& title)
{
    bytes frames;
    const auto frame = [&](std::string_view id, const bytes& text) {
        append(frames, id);
        // The frame size counts the encoding byte as well as the text, and the text gets no
        // terminator.
        const uint32_t size = uint32_t(text.size() + 1);
        put32(frames, size, true); // below 128: the same as a syncsafe number
        // Two zero flag bytes, then the encoding byte that starts the frame body.
        frames.insert(frames.end(), {0, 0, encoding});
        frames.insert(frames.end(), text.begin(), text.end());
    };
    frame("TPE1", artist);
    frame("TIT2", title);
    bytes file;
    append(file, "ID3");
    // Major version, a zero revision and zero flags, then a four-byte size whose only non-zero
    // byte is the last, which is valid only while the frames stay below 128 bytes.
    file.insert(file.end(), {version, 0, 0, 0, 0, 0, uint8_t(frames.size())});
    file.insert(file.end(), frames.begin(), frames.end());
    // Bytes after the tag begin with a frame-sync pattern, so the tag's end is followed by
    // plausible audio.
    append(file, "\xFF\xFB rest of the audio");
    return file;
}

bytes text(std::string_view s) { return bytes(s.begin(), s.end()); }

// Lays out a Vorbis comment block: a little-endian length and the vendor string, the entry count,
// then each entry as a length and its text.
bytes vorbis_comment(const std::vector<std::string>& entries)
{
    bytes b;
    put32(b, 6, false);
    append(b, "vendor");
    put32(b, uint32_t(entries.size()), false);
    for (const std::string& e : entries) {
        put32(b, uint32_t(e.size()), false);
        append(b, e);
    }
    return b;
}

// A FLAC stream holding a zeroed 34-byte STREAMINFO block and then the comment block.
bytes flac(const bytes& comment)
{
    bytes b = text("fLaC");
    // The first header byte has the last-block flag clear and type 0, and the 24-bit length is 34.
    b.insert(b.end(), {0x00, 0, 0, 34}); // STREAMINFO
    b.insert(b.end(), 34, 0);
    // 0x84 sets the last-block flag and names type 4, the Vorbis comment; only 16 of the 24 length
    // bits are used, which is enough for these comments.
    b.insert(b.end(), {0x84, 0, uint8_t(comment.size() >> 8), uint8_t(comment.size())});
    b.insert(b.end(), comment.begin(), comment.end());
    return b;
}

// Wraps a body in an Ogg page with one segment; the header fields between the capture pattern and
// the segment count are zeros, including the checksum.
bytes ogg_page(const bytes& body)
{
    bytes b = text("OggS");
    b.insert(b.end(), 22, 0);
    b.push_back(1);
    // A single lacing value equal to the body length, which keeps one packet per page only while
    // the body is shorter than 255 bytes.
    b.push_back(uint8_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

} // namespace

TEST(metadata_names, photos_are_named_by_when_they_were_taken_and_the_camera)
{
    // EXIF times carry no zone, so the expected timestamp below holds only when local time is UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    // The cases cover both byte orders, falling back to the DateTime entry when the original time
    // is all zeros, a missing model, no usable time at all, and a file that is not a JPEG.
    struct {
        const char* what;
        bytes file;
        std::string name; // empty: none
    } cases[] = {
        {"Intel order", jpeg(false, "Canon EOS 80D", "2019:07:14 15:32:07", "2020:01:01 00:00:00"),
         "2019-07-14 15.32.07 Canon EOS 80D.jpg"},
        {"Motorola order", jpeg(true, "NIKON D750", "2018:12:31 23:59:58", "2020:01:01 00:00:00"),
         "2018-12-31 23.59.58 NIKON D750.jpg"},
        {"no original time: the last change", jpeg(false, "Pixel 4", "0000:00:00 00:00:00", "2021:03:04 05:06:07"),
         "2021-03-04 05.06.07 Pixel 4.jpg"},
        {"no camera", jpeg(false, "", "2019:07:14 15:32:07", ""), "2019-07-14 15.32.07.jpg"},
        {"no time at all", jpeg(false, "Canon", "", "garbage"), ""},
        {"not a JPEG", text("\x89PNG\r\n\x1a\n"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::memory_source volume(c.file);
        const std::optional<content_name> name = name_from_content(volume, {0, c.file.size(), "jpg"});
        EXPECT_EQ(name ? std::string(name->name.begin(), name->name.end()) : "", c.name);
        // Only the two cases dated 2019-07-14 are checked for the timestamp; 1563118327 is
        // 15:32:07 UTC on that day.
        if (name && c.name.starts_with("2019-07-14")) {
            EXPECT_EQ(name->modified, 1563118327);
        }
    }
    // A directory pointing anywhere, cut anywhere: no name, never a crash.
    const bytes whole = jpeg(false, "Canon EOS 80D", "2019:07:14 15:32:07", "");
    // Every proper prefix of a valid file is parsed, including the empty one, and the result is
    // ignored.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        jpeg_photo_facts(std::span(whole).first(cut));
    bytes bad = whole;
    // Flipping one byte at a time from offset 20 onwards, the first byte after the TIFF byte-order
    // mark, corrupts every directory count, type, count and offset in turn, and each byte is
    // restored before the next flip.
    for (size_t at = 20; at < bad.size(); ++at) {
        bad[at] ^= 0xFF;
        jpeg_photo_facts(bad);
        bad[at] ^= 0xFF;
    }
}

TEST(metadata_names, songs_are_named_by_artist_and_title)
{
    // A little-endian byte-order mark followed by the UTF-16 code units for S, é, g and o.
    const bytes utf16 = {0xFF, 0xFE, 'S', 0, 0xE9, 0, 'g', 0, 'o', 0};
    struct {
        const char* what;
        std::string extension;
        bytes file;
        std::u16string name;
    } cases[] = {
        {"ID3v2.3, Latin-1", "mp3", id3(3, 0, text("Nina Simone"), text("Feeling Good")), u"Nina Simone - Feeling Good.mp3"},
        {"ID3v2.4, UTF-8", "mp3", id3(4, 3, text("Bj\xC3\xB6rk"), text("J\xC3\xB3ga")), u"Bj\u00f6rk - J\u00f3ga.mp3"},
        {"ID3v2.3, UTF-16", "mp3", id3(3, 1, utf16, utf16), u"S\u00e9go - S\u00e9go.mp3"},
        {"ID3 without a title", "mp3", id3(3, 0, text("Nina Simone"), text("")), u""},
        {"FLAC", "flac", flac(vorbis_comment({"title=Clair de lune", "ARTIST=Debussy"})), u"Debussy - Clair de lune.flac"},
        {"Ogg Vorbis", "ogg",
         [] {
             // The first page's packet starts with type byte 1, and the comment packet in the
             // second page starts with type byte 3, so the name must come from the second page.
             bytes first = ogg_page(text("\x01vorbis header"));
             bytes comment = text("\x03vorbis");
             const bytes c = vorbis_comment({"ARTIST=Sibelius", "TITLE=Finlandia"});
             comment.insert(comment.end(), c.begin(), c.end());
             const bytes second = ogg_page(comment);
             first.insert(first.end(), second.begin(), second.end());
             return first;
         }(),
         u"Sibelius - Finlandia.ogg"},
        {"a comment counting more entries than it holds", "flac",
         [] {
             bytes c = vorbis_comment({"ARTIST=A", "TITLE=B"});
             // Byte 10 is the low byte of the little-endian entry count, right after the 4-byte
             // vendor length and the 6-byte vendor string, so the block now claims 200 entries
             // while holding two; the expected name shows that the entries actually present are
             // still used.
             c[10] = 200;
             return flac(c);
         }(),
         u"A - B.flac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::memory_source volume(c.file);
        const std::optional<content_name> name = name_from_content(volume, {0, c.file.size(), c.extension});
        EXPECT_EQ(name ? name->name : u"", c.name);
        // Each prefix is given with a matching extent length, so the parsers see files that end
        // early at every possible byte; the results are ignored.
        for (size_t cut = 0; cut < c.file.size(); ++cut) {
            platform::memory_source part(std::span(c.file).first(cut));
            name_from_content(part, {0, cut, c.extension});
        }
    }
}

TEST(metadata_names, documents_are_named_by_the_title_of_their_information)
{
    // The document has a bookmark object that also carries a /Title, and the trailer's /Info
    // points at object 12, so only object 12's title should name the file.
    const auto pdf = [](const std::string& info) {
        return text("%PDF-1.4\n1 0 obj << /Type /Catalog /Outlines 3 0 R >> endobj\n"
                    "3 0 obj << /Title (Chapter one, a bookmark) >> endobj\n" +
                    info + "\nxref\ntrailer << /Size 9 /Root 1 0 R /Info 12 0 R >>\nstartxref\n9\n%%EOF\n");
    };
    struct {
        const char* what;
        bytes file;
        std::u16string name;
    } cases[] = {
        {"a literal title", pdf("12 0 obj << /Title (Annual report \\(draft\\)) >> endobj"), u"Annual report (draft).pdf"},
        {"a UTF-16 title", pdf("12 0 obj << /Title <FEFF00C9007400E9> >> endobj"), u"\u00c9t\u00e9.pdf"},
        {"an information without a title", pdf("12 0 obj << /Author (Me) >> endobj"), u""},
        {"no such information object", pdf("112 0 obj << /Title (Not this one) >> endobj"), u""},
    };
    // The case with object 112 checks that the text "12 0 obj" inside another object number is not
    // taken as object 12. The literal case checks that escaped parentheses are unescaped, and the
    // hex case checks that a string starting with FEFF is read as UTF-16 big-endian.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::memory_source volume(c.file);
        const std::optional<content_name> name = name_from_content(volume, {0, c.file.size(), "pdf"});
        EXPECT_EQ(name ? name->name : u"", c.name);
    }
}
