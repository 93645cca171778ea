// The fields of the formats whose metadata names files, each read from the
// bytes a caller has already taken from the file; all bounds are checked here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace names {

struct photo_facts {
    std::string taken; // "YYYY:MM:DD HH:MM:SS" as EXIF writes it
    std::string camera;
};
struct song_facts {
    std::u16string artist;
    std::u16string title;
};

// The EXIF of a JPEG's APP1 segment among `head`, the file's first bytes.
std::optional<photo_facts> jpeg_photo_facts(std::span<const uint8_t> head);
// The ID3v2 tag at the start of an MP3.
std::optional<song_facts> id3_song_facts(std::span<const uint8_t> head);
// The Vorbis comment of a FLAC's metadata blocks, or of an Ogg stream's
// second page (Vorbis or Opus).
std::optional<song_facts> flac_song_facts(std::span<const uint8_t> head);
std::optional<song_facts> ogg_song_facts(std::span<const uint8_t> head);
// The document information's title of a PDF, whose trailer (or
// cross-reference stream) lies in `tail` and whose information object lies
// in `head` or `tail`.
std::optional<std::u16string> pdf_title(std::span<const uint8_t> head, std::span<const uint8_t> tail);

} // namespace names
