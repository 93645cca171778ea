#include "recovery/names/remnant_index.h"

namespace names {

void remnant_index::add(remnant entry, std::u16string_view name)
{
    entry.name_at = uint32_t(names_.size());
    entry.name_length = uint16_t(name.size());
    names_.append(name.substr(0, entry.name_length));
    entries_.push_back(entry);
}

void remnant_index::clear()
{
    entries_.clear();
    names_.clear();
}

} // namespace names
