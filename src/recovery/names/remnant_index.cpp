/*
 * Appends entries to the index. Each name goes into the last piece, or a new reserved piece when
 * it would not fit, so no name spans two pieces.
 */
#include "recovery/names/remnant_index.h"

namespace names {

void remnant_index::add(remnant entry, std::u16string_view name)
{
    entry.name_length = uint16_t(std::min<size_t>(name.size(), UINT16_MAX));
    if (names_.empty() || names_.back().size() + entry.name_length > piece_units) {
        names_.emplace_back();
        names_.back().reserve(piece_units);
    }
    // Piece 2, offset 100 gives 2,097,252.
    entry.name_at = uint32_t((names_.size() - 1) * piece_units + names_.back().size());
    names_.back().append(name.substr(0, entry.name_length));
    entries_.push_back(entry);
}

void remnant_index::clear()
{
    entries_.clear();
    names_.clear();
}

} // namespace names
