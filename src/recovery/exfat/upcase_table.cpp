/*
 * Decodes a stored up-case table into a map from each character to its upper case, folds
 * characters with it, and builds the name hash that entry sets store from the folded name; a
 * successful load replaces the default ASCII-only fold.
 */
#include "recovery/exfat/upcase_table.h"

#include "platform/bytes/little_endian.h"

namespace exfat {

bool upcase_table::load(const uint8_t* stored, size_t bytes)
{
    std::vector<char16_t> map;
    // A unit of 0xFFFF followed by a count n appends n entries that map to their own index; for
    // example, with 97 entries already read, "0xFFFF, 3" adds entries 97, 98 and 99. A 0xFFFF in
    // the last two bytes has no count after it and is kept as a literal.
    for (size_t i = 0; i + 2 <= bytes && map.size() < 0x10000; i += 2) {
        const uint16_t unit = platform::le16(stored + i);
        if (unit == 0xFFFF && i + 4 <= bytes) {
            i += 2;
            const uint32_t same = platform::le16(stored + i);
            for (uint32_t k = 0; k < same && map.size() < 0x10000; ++k)
                map.push_back(char16_t(map.size()));
        } else {
            map.push_back(char16_t(unit));
        }
    }
    // A table under 128 entries cannot even cover ASCII, so it is refused and map_ keeps its
    // earlier contents.
    if (map.size() < 128)
        return false;
    map_ = std::move(map);
    return true;
}

char16_t upcase_table::operator()(char16_t c) const
{
    if (c < map_.size())
        return map_[c];
    return (map_.empty() && c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

uint16_t upcase_table::name_hash(std::u16string_view name) const
{
    uint16_t hash = 0;
    for (const char16_t c : name) {
        const char16_t upper = (*this)(c);
        for (const uint8_t byte : {uint8_t(upper), uint8_t(upper >> 8)})
            hash = uint16_t(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + byte);
    }
    return hash;
}

} // namespace exfat
