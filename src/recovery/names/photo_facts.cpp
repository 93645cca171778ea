/*
 * Finds when a JPEG was taken and by which camera. jpeg_photo_facts walks the segments before the
 * image data to the EXIF APP1 segment. exif_facts reads that TIFF structure through the
 * bounds-checked tiff class, taking the Model and the original capture time, else DateTime.
 */
#include "recovery/names/metadata_fields.h"

#include "platform/bytes/big_endian.h"
#include "platform/bytes/little_endian.h"

#include <cctype>

namespace names {

namespace {

// A TIFF structure in either byte order, every read bounded by its bytes.
class tiff {
public:
    // Byte order comes from the first byte: 'M' for big-endian, anything else little-endian;
    // exif_facts checks the header itself.
    explicit tiff(std::span<const uint8_t> bytes) : bytes_(bytes), big_(bytes.size() >= 2 && bytes[0] == 'M') {}

    bool has(uint64_t at, uint64_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }
    uint16_t u16(uint64_t at) const
    {
        return has(at, 2) ? (big_ ? platform::be16(&bytes_[at]) : platform::le16(&bytes_[at])) : 0;
    }
    uint32_t u32(uint64_t at) const
    {
        return has(at, 4) ? (big_ ? platform::be32(&bytes_[at]) : platform::le32(&bytes_[at])) : 0;
    }

    // The entry of `tag` in the directory at `ifd`: the offset of its 12 bytes.
    std::optional<uint64_t> entry(uint64_t ifd, uint16_t tag) const
    {
        const uint16_t count = u16(ifd);
        // Entries are 12 bytes after a 2-byte count; the scan stops at the first entry not wholly
        // inside.
        for (uint64_t i = 0; i < count && has(ifd + 2 + 12 * i, 12); ++i)
            if (u16(ifd + 2 + 12 * i) == tag)
                return ifd + 2 + 12 * i;
        return std::nullopt;
    }
    // An ASCII value, printable characters only, trailing spaces and zeros dropped.
    std::string text(uint64_t ifd, uint16_t tag) const
    {
        const std::optional<uint64_t> e = entry(ifd, tag);
        if (!e || u16(*e + 2) != 2)
            return {};
        const uint32_t count = u32(*e + 4);
        // Type 2 is ASCII; values of four bytes or fewer sit in the entry's value field, longer
        // ones at the offset stored there.
        const uint64_t at = count <= 4 ? *e + 8 : u32(*e + 8);
        if (count == 0 || count > 256 || !has(at, count))
            return {};
        std::string value;
        for (uint32_t i = 0; i < count && bytes_[at + i]; ++i) {
            const uint8_t c = bytes_[at + i];
            // One unprintable byte before the NUL rejects the whole value.
            if (c < 0x20 || c > 0x7E)
                return {};
            value += char(c);
        }
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        return value;
    }

private:
    std::span<const uint8_t> bytes_;
    bool big_;
};

// "YYYY:MM:DD HH:MM:SS" with digits where digits belong.
bool exif_time(const std::string& text)
{
    if (text.size() != 19)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // Colons at 4, 7, 13 and 16, a space at 10, digits elsewhere: "2019:07:14 15:32:07"
        // passes.
        if (i == 4 || i == 7 || i == 13 || i == 16 ? text[i] != ':' : i == 10 ? text[i] != ' ' : !digit)
            return false;
    }
    return text.compare(0, 4, "0000") != 0;
}

std::optional<photo_facts> exif_facts(std::span<const uint8_t> bytes)
{
    const tiff t(bytes);
    if (bytes.size() < 8 || !(bytes[0] == bytes[1] && (bytes[0] == 'I' || bytes[0] == 'M')) || t.u16(2) != 42)
        return std::nullopt;
    const uint64_t ifd0 = t.u32(4);
    photo_facts facts;
    facts.camera = t.text(ifd0, 0x0110); // Model
    // Tag 0x8769's value is the offset of the EXIF directory that holds DateTimeOriginal.
    if (const std::optional<uint64_t> exif = t.entry(ifd0, 0x8769))
        facts.taken = t.text(t.u32(*exif + 8), 0x9003); // DateTimeOriginal
    if (!exif_time(facts.taken))
        facts.taken = t.text(ifd0, 0x0132); // DateTime
    // Without a valid time, the camera alone gives nothing.
    if (!exif_time(facts.taken))
        return std::nullopt;
    return facts;
}

} // namespace

std::optional<photo_facts> jpeg_photo_facts(std::span<const uint8_t> head)
{
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8)
        return std::nullopt;
    // The segments before the image data; EXIF is an APP1 among them.
    for (size_t at = 2; at + 4 <= head.size() && head[at] == 0xFF;) {
        const uint8_t marker = head[at + 1];
        const size_t length = platform::be16(&head[at + 2]);
        // Stops at start-of-scan (0xDA), past which lies image data, or at a length too short to
        // count its own two bytes.
        if (marker == 0xDA || length < 2)
            break;
        if (marker == 0xE1 && length >= 8 && at + 2 + length <= head.size() &&
            std::equal(head.begin() + long(at + 4), head.begin() + long(at + 10), "Exif\0\0"))
            return exif_facts(head.subspan(at + 10, length - 8));
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace names
