// The long name of a deleted entry, from the long-name slots its deletion
// left just before it. Deletion overwrote each slot's sequence byte with the
// deletion mark, so the parts come in the order met on disk: the first slot
// of the run holds the name's last part (ended by a NUL, or full), every
// later one a full part, the one next to the short entry the name's start.
#pragma once

#include "recovery/fat/fat_internal.h"

#include <cstdint>

class deleted_long_name {
public:
    // Takes the next deleted long-name slot of the run; slots of two
    // checksums make a run that names nothing.
    void add_slot(const uint8_t* entry);
    // Any entry but a deleted long-name slot ends the run.
    void clear() { slots_ = 0; }
    // Writes the run's name to `name` when the run belongs to the deleted
    // short entry `entry`; the number of slots it took, 0 when none.
    unsigned take(const uint8_t* entry, char16_t* name) const;

private:
    unsigned slots_ = 0; // 0 = no run
    bool valid_ = false;
    uint8_t checksum_ = 0;
    char16_t last_part_[long_name_part_units];
    unsigned last_length_ = 0;
    char16_t full_parts_[long_name_capacity]; // in the order met
};
