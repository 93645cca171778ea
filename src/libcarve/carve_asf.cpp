// ASF (wmv, wma): the header object's file properties give the file's
// size, believed when the header, data and index objects walk to it. A
// broadcast file leaves the size unset and is not reported.
#include "libcarve/carver.h"

#include <cstring>
#include <string_view>

namespace libcarve {

namespace {

constexpr std::string_view header_guid{"\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16};
constexpr std::string_view data_guid{"\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16};
constexpr std::string_view file_properties_guid{"\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65",
                                                16};
constexpr std::string_view stream_properties_guid{
    "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16};
constexpr std::string_view video_guid{"\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16};
constexpr std::string_view audio_guid{"\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16};

constexpr uint64_t object_header = 24; // GUID and 64-bit size
constexpr uint32_t max_objects = 1024;

bool header(const uint8_t* p, size_t n)
{
    return n >= 30 && std::memcmp(p, header_guid.data(), 16) == 0 && p[28] == 1 && p[29] == 2;
}

struct header_facts {
    uint64_t file_size = 0;
    bool video = false, audio = false;
};

// The objects inside the header object: the file's size and its streams.
bool read_header(reader& r, uint64_t header_size, header_facts& facts)
{
    const uint32_t objects = r.le32(24);
    if (!r || objects > max_objects)
        return false;
    uint64_t at = 30;
    for (uint32_t i = 0; i < objects; ++i) {
        const uint64_t size = r.le64(at + 16);
        if (!r || size < object_header || size > header_size - at)
            return false;
        if (r.equals(at, file_properties_guid)) {
            const bool broadcast = r.le32(at + 88) & 1;
            facts.file_size = broadcast ? 0 : r.le64(at + 40);
        } else if (r.equals(at, stream_properties_guid)) {
            facts.video |= r.equals(at + 24, video_guid);
            facts.audio |= r.equals(at + 24, audio_guid);
        }
        at += size;
    }
    return at == header_size && bool(r);
}

found_file measure(reader& r)
{
    const uint64_t header_size = r.le64(16);
    header_facts facts;
    if (!r || header_size < 30 || !r.has(0, header_size) || !read_header(r, header_size, facts) ||
        facts.file_size == 0 || !r.equals(header_size, data_guid))
        return {};
    // The data object, then index objects, fill the file exactly.
    uint64_t at = header_size;
    for (uint32_t i = 0; i < max_objects && at < facts.file_size; ++i) {
        const uint64_t size = r.le64(at + 16);
        if (!r || size < object_header || size > facts.file_size - at)
            return {};
        at += size;
    }
    if (at != facts.file_size || !r.has(0, at))
        return {};
    return {at, facts.video ? "wmv" : facts.audio ? "wma" : "asf"};
}

constexpr const char* extensions[] = {"wmv", "wma", "asf"};

} // namespace

extern const carver asf_carver{"asf", "\x30", extensions, header, measure, nullptr, 16ULL << 30};

} // namespace libcarve
