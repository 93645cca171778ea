/*
 * Records, per carver, the offsets where its walks passed chain links; one mutex guards both
 * adding and lookup, so concurrent walks can share it.
 */
#include "libcarve/chain_links.h"

namespace libcarve {

void chain_links::add(const carver& c, uint64_t offset)
{
    std::lock_guard lock(mutex_);
    links_[&c].insert(offset);
}

bool chain_links::holds(const carver& c, uint64_t offset) const
{
    std::lock_guard lock(mutex_);
    const auto type = links_.find(&c);
    return type != links_.end() && type->second.contains(offset);
}

} // namespace libcarve
