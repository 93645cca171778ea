/*
 * Reads a song's artist and title from tags at a file's start: ID3v2.3/2.4 TPE1 and TIT2, or a
 * Vorbis comment's ARTIST and TITLE, in a FLAC block or an Ogg Vorbis or Opus second page. Text
 * becomes UTF-16, cut at a NUL and trimmed; complete requires both fields.
 */
#include "recovery/names/metadata_fields.h"

#include "platform/bytes/big_endian.h"
#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace names {

namespace {

std::u16string latin1(std::span<const uint8_t> bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}

// UTF-8 to UTF-16, a malformed sequence taken as Latin-1 bytes.
std::u16string utf8(std::span<const uint8_t> bytes)
{
    std::u16string out;
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = bytes[i];
        const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
        bool ok = c < 0x80 || extra > 0;
        for (size_t k = 1; ok && k <= extra; ++k) {
            // Each continuation must be 10xxxxxx and inside the bytes, else the lead byte alone is
            // kept as Latin-1 and decoding resumes at the next byte; a stray continuation byte as
            // lead fails the same way.
            ok = i + k < bytes.size() && (bytes[i + k] & 0xC0) == 0x80;
            code = code << 6 | (ok ? bytes[i + k] & 0x3F : 0);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        // F0 9F 98 80 decodes to 0x1F600, stored as the surrogates D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        i += extra + 1;
    }
    return out;
}

std::u16string utf16(std::span<const uint8_t> bytes, bool big)
{
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(char16_t(big ? platform::be16(&bytes[i]) : platform::le16(&bytes[i])));
    return out;
}

// Text up to its first NUL, without spaces at its ends.
std::u16string trimmed(std::u16string text)
{
    // find gives npos when there is no NUL, and min then keeps the whole text.
    text.resize(std::min(text.size(), text.find(u'\0')));
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// An ID3v2 text frame's value: its encoding byte, then the text.
std::u16string id3_text(std::span<const uint8_t> frame)
{
    if (frame.empty())
        return {};
    const std::span<const uint8_t> text = frame.subspan(1);
    switch (frame[0]) {
    case 0:
        return trimmed(latin1(text));
    case 1: // with a byte-order mark
        // The mark's first byte decides: FE is big-endian, FF little-endian; both mark bytes are
        // dropped.
        if (text.size() >= 2 && (text[0] == 0xFE || text[0] == 0xFF))
            return trimmed(utf16(text.subspan(2), text[0] == 0xFE));
        return {};
    case 2:
        return trimmed(utf16(text, true));
    case 3:
        return trimmed(utf8(text));
    }
    return {};
}

uint32_t syncsafe(const uint8_t* p)
{
    // Seven bits a byte, high bits ignored: 00 00 02 01 gives 257.
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

bool starts_with_key(std::span<const uint8_t> entry, std::string_view key)
{
    // The entry's key is matched case-blind against an upper-case key and must be followed right
    // away by '='.
    if (entry.size() <= key.size() || entry[key.size()] != '=')
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (std::toupper(entry[i]) != key[i])
            return false;
    return true;
}

std::optional<song_facts> complete(song_facts facts)
{
    if (facts.artist.empty() || facts.title.empty())
        return std::nullopt;
    return facts;
}

// A Vorbis comment: the vendor, then "KEY=value" entries, lengths little-endian.
std::optional<song_facts> vorbis_comment(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    // Skips the four-byte vendor length and the vendor string; eight bytes is the least that holds
    // that length and the count.
    uint64_t at = 4 + uint64_t(platform::le32(bytes.data()));
    if (at + 4 > bytes.size())
        return std::nullopt;
    const uint32_t count = platform::le32(&bytes[at]);
    at += 4;
    song_facts facts;
    for (uint32_t i = 0; i < count && at + 4 <= bytes.size(); ++i) {
        const uint64_t length = platform::le32(&bytes[at]);
        at += 4;
        if (length > bytes.size() - at)
            break;
        const std::span<const uint8_t> entry = bytes.subspan(at, length);
        // The first ARTIST and TITLE win; 7 and 6 skip "ARTIST=" and "TITLE=".
        if (starts_with_key(entry, "ARTIST") && facts.artist.empty())
            facts.artist = trimmed(utf8(entry.subspan(7)));
        else if (starts_with_key(entry, "TITLE") && facts.title.empty())
            facts.title = trimmed(utf8(entry.subspan(6)));
        at += length;
    }
    return complete(facts);
}

} // namespace

std::optional<song_facts> id3_song_facts(std::span<const uint8_t> head)
{
    if (head.size() < 10 || !std::equal(head.begin(), head.begin() + 3, "ID3") || (head[3] != 3 && head[3] != 4))
        return std::nullopt;
    const bool v4 = head[3] == 4;
    // The tag size counts from after its 10-byte header; the end is capped at the bytes read.
    const uint64_t end = std::min<uint64_t>(head.size(), 10 + uint64_t(syncsafe(&head[6])));
    uint64_t at = 10;
    if (head[5] & 0x40) // an extended header
        at += 4 + (v4 ? syncsafe(&head[10]) - 4 : platform::be32(&head[10]));
    song_facts facts;
    while (at + 10 <= end && head[at] != 0) {
        // Frame headers are 10 bytes: ID, size (syncsafe only in 2.4), two flag bytes; a zero ID
        // byte ends the frames.
        const uint64_t size = v4 ? syncsafe(&head[at + 4]) : platform::be32(&head[at + 4]);
        if (size > end - at - 10)
            break;
        const std::span<const uint8_t> value = head.subspan(at + 10, size);
        if (std::equal(head.begin() + long(at), head.begin() + long(at) + 4, "TPE1"))
            facts.artist = id3_text(value);
        else if (std::equal(head.begin() + long(at), head.begin() + long(at) + 4, "TIT2"))
            facts.title = id3_text(value);
        at += 10 + size;
    }
    return complete(facts);
}

std::optional<song_facts> flac_song_facts(std::span<const uint8_t> head)
{
    if (head.size() < 8 || !std::equal(head.begin(), head.begin() + 4, "fLaC"))
        return std::nullopt;
    for (uint64_t at = 4; at + 4 <= head.size();) {
        // Each block header holds a last-block bit, a 7-bit type and a 24-bit length; type 4 is
        // the Vorbis comment, taken only when wholly in head.
        const uint8_t type = head[at] & 0x7F;
        const uint64_t length = uint64_t(head[at + 1]) << 16 | uint64_t(head[at + 2]) << 8 | head[at + 3];
        if (type == 4)
            return length <= head.size() - at - 4 ? vorbis_comment(head.subspan(at + 4, length)) : std::nullopt;
        if (head[at] & 0x80)
            break;
        at += 4 + length;
    }
    return std::nullopt;
}

std::optional<song_facts> ogg_song_facts(std::span<const uint8_t> head)
{
    // The second page begins with the comment header.
    uint64_t at = 0;
    for (int page = 0; page < 2; ++page) {
        if (at + 27 > head.size() || !std::equal(head.begin() + long(at), head.begin() + long(at) + 4, "OggS"))
            return std::nullopt;
        // A page header is 27 bytes with its segment count at 26, then one lacing byte per
        // segment: 255, 255 and 10 make a 520-byte body.
        const uint8_t segments = head[at + 26];
        if (at + 27 + segments > head.size())
            return std::nullopt;
        uint64_t body = 0;
        for (uint8_t s = 0; s < segments; ++s)
            body += head[at + 27 + s];
        const uint64_t start = at + 27 + segments;
        if (page == 1) {
            // The packet is cut at the head's end when the page runs past it.
            const std::span<const uint8_t> packet = head.subspan(start, std::min<uint64_t>(body, head.size() - start));
            static constexpr uint8_t vorbis[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
            // Vorbis's comment header opens with type 3 and "vorbis", Opus's with "OpusTags"; the
            // comment follows.
            if (packet.size() > 7 && std::equal(packet.begin(), packet.begin() + 7, vorbis))
                return vorbis_comment(packet.subspan(7));
            if (packet.size() > 8 && std::equal(packet.begin(), packet.begin() + 8, "OpusTags"))
                return vorbis_comment(packet.subspan(8));
            return std::nullopt;
        }
        at = start + body;
    }
    return std::nullopt;
}

} // namespace names
