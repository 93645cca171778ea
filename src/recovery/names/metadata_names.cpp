/*
 * Names a carved file from its own metadata. name_from_content picks a reader by extension and
 * reads at most the file's first 128 KiB, plus its last 64 KiB for a PDF. Songs become "artist -
 * title", JPEGs their EXIF date and camera, PDFs their title. Every name is cut to 120 characters
 * before its extension; photos also get their capture time as the modified time.
 */
#include "recovery/names/metadata_names.h"

#include "recovery/names/metadata_fields.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace names {

namespace {

// Where formats keep the metadata that names them: in their first bytes, or
// for a PDF in its last ones too.
constexpr uint64_t head_bytes = 128 * 1024;
constexpr uint64_t tail_bytes = 64 * 1024;
// Titles longer than this are cut: a name, not a summary.
constexpr size_t longest_name = 120;

std::vector<uint8_t> read_part(platform::byte_source& volume, uint64_t offset, uint64_t length)
{
    std::vector<uint8_t> bytes(length);
    // A failed read gives an empty buffer, which callers take as nothing read.
    if (!volume.read(offset, bytes.data(), bytes.size()))
        bytes.clear();
    return bytes;
}

std::u16string widened(const std::string& text)
{
    // Widens char by char with no UTF-8 decoding, so only ASCII comes through as written.
    return std::u16string(text.begin(), text.end());
}

// "YYYY:MM:DD HH:MM:SS" as local time, seconds since 1970; 0 when it is none.
int64_t local_seconds(const std::string& taken)
{
    std::tm calendar{};
    // Fields are read at fixed places: "2019:07:14 15:32:07" gives tm_year 119 and tm_mon 6.
    calendar.tm_year = std::stoi(taken.substr(0, 4)) - 1900;
    calendar.tm_mon = std::stoi(taken.substr(5, 2)) - 1;
    calendar.tm_mday = std::stoi(taken.substr(8, 2));
    calendar.tm_hour = std::stoi(taken.substr(11, 2));
    calendar.tm_min = std::stoi(taken.substr(14, 2));
    calendar.tm_sec = std::stoi(taken.substr(17, 2));
    // -1 lets mktime decide daylight saving for that date in the local zone.
    calendar.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&calendar);
    // mktime's failure value becomes 0, the "unknown" time.
    return seconds == std::time_t(-1) ? 0 : int64_t(seconds);
}

content_name named(std::u16string stem, std::string_view extension, int64_t modified = 0)
{
    // Cut in char16_t units, before the extension is added.
    stem.resize(std::min(stem.size(), longest_name));
    return {stem + u"." + widened(std::string(extension)), modified};
}

std::optional<content_name> photo_name(const photo_facts& photo, std::string_view extension)
{
    // "2019:07:14 15:32:07" -> "2019-07-14 15.32.07"
    std::string stem = photo.taken;
    // Places 4 and 7 separate the date fields, 13 and 16 the time fields.
    stem[4] = stem[7] = '-';
    stem[13] = stem[16] = '.';
    if (!photo.camera.empty())
        stem += " " + photo.camera;
    return named(widened(stem), extension, local_seconds(photo.taken));
}

std::optional<content_name> song_name(const std::optional<song_facts>& song, std::string_view extension)
{
    if (!song)
        return std::nullopt;
    return named(song->artist + u" - " + song->title, extension);
}

} // namespace

std::optional<content_name> name_from_content(platform::byte_source& volume, const carved_extent& file)
{
    using song_reader = std::optional<song_facts> (*)(std::span<const uint8_t>);
    const std::string_view extension = file.extension;
    const song_reader song = extension == "mp3"    ? id3_song_facts
                             : extension == "flac" ? flac_song_facts
                             : extension == "ogg"  ? ogg_song_facts
                                                   : nullptr;
    // Other types keep no metadata that names them: nothing is read.
    if (!song && extension != "jpg" && extension != "pdf")
        return std::nullopt;
    const std::vector<uint8_t> head = read_part(volume, file.offset, std::min(file.size, head_bytes));
    // Empty when the read fails or the file has zero size.
    if (head.empty())
        return std::nullopt;
    if (song)
        return song_name(song(head), extension);
    if (extension == "jpg") {
        if (const std::optional<photo_facts> photo = jpeg_photo_facts(head))
            return photo_name(*photo, extension);
        return std::nullopt;
    }
    // A PDF shorter than 64 KiB reads whole as its tail, overlapping the head.
    const uint64_t tail_length = std::min(file.size, tail_bytes);
    const std::vector<uint8_t> tail = read_part(volume, file.offset + file.size - tail_length, tail_length);
    if (const std::optional<std::u16string> title = pdf_title(head, tail))
        return named(*title, extension);
    return std::nullopt;
}

} // namespace names
