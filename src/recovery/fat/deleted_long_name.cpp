#include "recovery/fat/deleted_long_name.h"

#include "recovery/fat/short_name.h"

#include <algorithm>
#include <cstring>

namespace {

// Deletion overwrote the short name's first byte too: the run is the entry's
// when some byte a short name may begin with gives the run's checksum.
bool checksum_fits(const uint8_t* entry, uint8_t checksum)
{
    uint8_t name[11];
    std::memcpy(name, entry, sizeof name);
    for (unsigned first = 0; first < 256; ++first) {
        name[0] = uint8_t(first);
        if (may_begin_short_name(name[0]) && short_name_checksum(name) == checksum)
            return true;
    }
    return false;
}

} // namespace

void deleted_long_name::add_slot(const uint8_t* entry)
{
    if (slots_ == 0) {
        slots_ = 1;
        checksum_ = entry[13];
        valid_ = read_long_name_part(entry, last_part_, last_length_) && last_length_ > 0;
        return;
    }
    const unsigned full = slots_ - 1;
    ++slots_;
    char16_t units[long_name_part_units];
    unsigned length = 0;
    valid_ = valid_ && entry[13] == checksum_ && read_long_name_part(entry, units, length) &&
             length == long_name_part_units && (full + 1) * long_name_part_units + last_length_ < long_name_capacity;
    if (valid_)
        std::copy(units, units + long_name_part_units, full_parts_ + full * long_name_part_units);
}

unsigned deleted_long_name::take(const uint8_t* entry, char16_t* name) const
{
    if (slots_ == 0 || !valid_ || !checksum_fits(entry, checksum_))
        return 0;
    // The full parts were met from the name's end towards its start.
    const unsigned full = slots_ - 1;
    for (unsigned part = 0; part < full; ++part) {
        const char16_t* from = full_parts_ + (full - 1 - part) * long_name_part_units;
        std::copy(from, from + long_name_part_units, name + part * long_name_part_units);
    }
    std::copy(last_part_, last_part_ + last_length_, name + full * long_name_part_units);
    name[full * long_name_part_units + last_length_] = 0;
    return slots_;
}
