// Windows shortcuts: the 76-byte header with the shell link class id, then
// the optional parts its flags name (item id list, link info, strings),
// then extra data blocks up to the terminal block.
#include "libcarve/carver.h"

#include <cstring>
#include <string_view>

namespace libcarve {

namespace {

constexpr uint32_t header_size = 0x4C;
constexpr std::string_view link_clsid{"\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};

bool header(const uint8_t* p, size_t n)
{
    return n >= header_size && p[0] == header_size && p[1] == 0 && p[2] == 0 && p[3] == 0 &&
           std::memcmp(p + 4, link_clsid.data(), link_clsid.size()) == 0;
}

enum flag : uint32_t {
    has_id_list = 1u << 0,
    has_link_info = 1u << 1,
    is_unicode = 1u << 7,
};
// Name, relative path, working directory, arguments, icon location.
constexpr uint32_t string_flags[] = {1u << 2, 1u << 3, 1u << 4, 1u << 5, 1u << 6};

constexpr int max_items = 4096;
constexpr int max_blocks = 64;

// The item ids of the list walked to their zero terminator must fill it.
bool id_list_holds(reader& r, uint64_t at, uint64_t size)
{
    uint64_t item = at;
    for (int i = 0; i < max_items && item + 2 <= at + size; ++i) {
        const uint16_t length = r.le16(item);
        if (length == 0)
            return item + 2 == at + size && bool(r);
        item += length;
    }
    return false;
}

found_file measure(reader& r)
{
    const uint32_t flags = r.le32(0x14);
    uint64_t at = header_size;
    if (flags & has_id_list) {
        const uint64_t size = r.le16(at);
        if (!id_list_holds(r, at + 2, size))
            return {};
        at += 2 + size;
    }
    if (flags & has_link_info) {
        const uint64_t size = r.le32(at), header = r.le32(at + 4);
        if (header < 0x1C || size < header)
            return {};
        at += size;
    }
    for (uint32_t string_flag : string_flags)
        if (flags & string_flag)
            at += 2 + uint64_t(r.le16(at)) * (flags & is_unicode ? 2 : 1);
    // Extra data blocks carry signatures 0xA0000001 and up.
    for (int i = 0; i < max_blocks; ++i) {
        const uint32_t size = r.le32(at);
        if (!r)
            return {};
        if (size < 4)
            return r.has(0, at + 4) ? found_file{at + 4, "lnk"} : found_file{};
        const uint32_t signature = r.le32(at + 4);
        if (size < 8 || signature < 0xA0000001 || signature > 0xA00000FF)
            return {};
        at += size;
    }
    return {};
}

constexpr const char* extensions[] = {"lnk"};

} // namespace

extern const carver lnk_carver{"lnk", "L", extensions, header, measure, nullptr, 1ULL << 20};

} // namespace libcarve
