// Outlook stores (Personal Folders pst, offline ost): the header's CRCs prove
// it, and its root gives the file's end and where its last allocation map
// page lies. Those pages sit at fixed places, one every 248 KiB; each carries
// a trailer with its type, its own offset and the CRC of its data, so one
// 512-byte read per map walks the file to its end without searching.
#include "libcarve/carver.h"
#include "libcarve/checksums.h"
#include "platform/bytes/little_endian.h"

#include <cstring>

namespace libcarve {

namespace {

constexpr uint16_t ansi_14 = 14, ansi_15 = 15, unicode = 23, unicode_4k = 36;

// 512-byte pages: the first allocation map page, and the bytes each covers
// (a bit of its 496 bytes of bits for every 64 bytes).
constexpr uint64_t page_size = 512;
constexpr uint64_t first_map = 0x4400;
constexpr uint64_t map_span = 496 * 8 * 64;
constexpr uint8_t map_type = 0x84;

bool header(const uint8_t* p, size_t n)
{
    if (n < 12 || std::memcmp(p, "!BDN", 4) != 0 || p[8] != 'S' || (p[9] != 'M' && p[9] != 'O'))
        return false;
    const uint16_t version = platform::le16(p + 10);
    return version == ansi_14 || version == ansi_15 || version == unicode || version == unicode_4k;
}

// Where the two header forms differ: ANSI stores have 4-byte offsets and a
// 12-byte page trailer (type, type, signature, id, CRC), Unicode ones 8-byte
// offsets and a 16-byte trailer (type, type, signature, CRC, id).
struct form {
    bool wide;
    size_t header_size;
    size_t file_end_at, last_map_at;
    size_t page_data;
};
constexpr form ansi_form{false, 512, 0xA8, 0xAC, 500};
constexpr form unicode_form{true, 564, 0xB8, 0xC0, 496};

uint64_t offset_at(const form& f, const uint8_t* p) { return f.wide ? platform::le64(p) : platform::le32(p); }

// A map page's trailer: its type twice, no signature, the CRC of its data,
// and for map pages an id that is the page's own offset.
bool map_holds(reader& r, const form& f, uint64_t at)
{
    uint8_t page[page_size];
    if (!r.bytes(at, page, sizeof page))
        return false;
    const uint8_t* trailer = page + f.page_data;
    const uint32_t crc = platform::le32(trailer + (f.wide ? 4 : 8));
    const uint64_t id = f.wide ? platform::le64(trailer + 8) : platform::le32(trailer + 4);
    return trailer[0] == map_type && trailer[1] == map_type && platform::le16(trailer + 2) == 0 &&
           crc == crc32_plain(page, f.page_data) && id == at;
}

found_file measure(reader& r)
{
    const uint16_t version = r.le16(10);
    const form& f = version == ansi_14 || version == ansi_15 ? ansi_form : unicode_form;
    uint8_t head[unicode_form.header_size];
    if (!r.bytes(0, head, f.header_size) || crc32_plain(head + 8, 471) != platform::le32(head + 4) ||
        (f.wide && crc32_plain(head + 8, 516) != platform::le32(head + 524)))
        return {};
    const uint64_t end = offset_at(f, head + f.file_end_at), last_map = offset_at(f, head + f.last_map_at);
    const char* extension = head[9] == 'O' ? "ost" : "pst";
    // An empty store already reaches past its first map page.
    if (end < first_map + page_size || last_map >= end || !r.has(0, end))
        return {};
    // Stores of 4 KiB pages lay their maps out otherwise: the header's
    // checksums stand for the size alone, so it is claimed and the scan
    // still looks inside it for files written over its content.
    if (version == unicode_4k)
        return {end, extension, size_proof::claimed};
    // The last map on the grid, its page within the file and the file's end
    // within what it covers.
    if (last_map < first_map || (last_map - first_map) % map_span != 0 || last_map + page_size > end ||
        end - last_map > map_span)
        return {};
    for (uint64_t at = first_map; at <= last_map; at += map_span)
        if (!map_holds(r, f, at))
            return {};
    // Walked, not proven: the maps' CRCs prove the pages they sit on and
    // that the file reaches its last map, not the blocks between them.
    return r ? found_file{end, extension} : found_file{};
}

constexpr const char* extensions[] = {"pst", "ost"};

} // namespace

extern const carver pst_carver{"pst", "!", extensions, header, measure, nullptr, 64ULL << 30};

} // namespace libcarve
