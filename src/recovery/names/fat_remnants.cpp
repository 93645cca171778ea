#include "recovery/names/fat_remnants.h"

#include "platform/bytes/little_endian.h"

#include <algorithm>
#include <cstring>

namespace names {

namespace {

constexpr size_t sector_bytes = 512;

uint32_t first_cluster(const uint8_t* e)
{
    return uint32_t(platform::le16(e + 20)) << 16 | platform::le16(e + 26);
}

} // namespace

void fat_remnants::look(uint64_t offset, const uint8_t* data, size_t length)
{
    for (size_t at = 0; at + sector_bytes <= length; at += sector_bytes) {
        const uint8_t* sector = data + at;
        // The bytes come from the device, not the cache: ask for those ahead.
        __builtin_prefetch(data + std::min(at + 16 * sector_bytes, length - 1));
        // The cheapest tests first: most sectors are content or empty.
        if (sector[0] == 0 || (sector[11] & 0xC0) || !holds_directory_entries(sector, sector_bytes))
            continue;
        // A directory's next cluster may lie anywhere: a long name begun at
        // the end of one goes on in the next directory sector found.
        if (offset + at != run_end_)
            names_.lose_deleted_run();
        take_sector(offset + at, sector);
        run_end_ = offset + at + sector_bytes;
    }
}

void fat_remnants::take_sector(uint64_t offset, const uint8_t* sector)
{
    for (size_t at = 0; at < sector_bytes; at += dir_entry_size) {
        const uint8_t* e = sector + at;
        if (e[0] == 0) {
            names_.lose_run();
            return;
        }
        if (is_dot(e) || is_dotdot(e)) {
            remnant dot;
            dot.position = offset + at;
            dot.first = first_cluster(e);
            dot.flags = uint8_t(remnant_directory | (is_dot(e) ? remnant_dot : remnant_dotdot));
            index_.add(dot, {});
        }
        if (names_.take(e) == entry_names::slot::short_entry)
            take_short_entry(offset + at, e);
    }
}

void fat_remnants::take_short_entry(uint64_t position, const uint8_t* e)
{
    remnant entry;
    entry.position = position;
    entry.first = first_cluster(e);
    entry.size = platform::le32(e + 28);
    entry.modified = clock_.seconds(platform::le16(e + 24), platform::le16(e + 22));
    entry.created = clock_.seconds(platform::le16(e + 16), platform::le16(e + 14));
    entry.accessed = clock_.seconds(platform::le16(e + 18), 0);
    entry.flags = uint8_t(((e[11] & fat_attr_directory) ? remnant_directory : 0) |
                          (names_.deleted() ? remnant_deleted : 0));
    if (names_.named()) {
        size_t length = 0;
        while (length < long_name_capacity && long_name_[length])
            ++length;
        index_.add(entry, std::u16string_view(long_name_, length));
        return;
    }
    char16_t short_name[13];
    const unsigned length = short_name_text(e, names_.deleted(), short_name);
    // The deletion mark took the first character, as the FAT listing shows it.
    if (names_.deleted())
        short_name[0] = u'#';
    index_.add(entry, std::u16string_view(short_name, length));
}

} // namespace names
