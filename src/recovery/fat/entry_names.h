// Directory entries as they follow one another: long-name slots, live or
// left by a deletion, gather until the short entry they name. The driver
// reads a directory's entries through it, and so does the collection of
// entries found anywhere on a volume.
#pragma once

#include "recovery/fat/deleted_long_name.h"

#include <cstdint>

class entry_names {
public:
    enum class slot {
        end,         // the directory's end mark
        other,       // a long-name slot, a dot entry, a label or a blank name
        short_entry, // a file or directory, live or deleted
    };

    // Long names are assembled in `long_name`, long_name_capacity units.
    explicit entry_names(char16_t* long_name) : long_name_(long_name) {}

    slot take(const uint8_t* entry);
    // Entries were lost before the next one: no run goes on across them.
    void lose_run();
    // The next entry may not follow the last: a live run goes on only where
    // its sequence numbers and checksum agree, but a deleted one, whose
    // checksum of a lost first letter many short names fit, does not.
    void lose_deleted_run() { deleted_name_.clear(); }

    // Of the short entry last taken: deleted, and named by a long name,
    // which the buffer then holds up to its NUL.
    bool deleted() const { return deleted_; }
    bool named() const { return named_; }

private:
    char16_t* long_name_;
    uint8_t sequence_ = 0xFF;
    uint8_t checksum_ = 0xFF;
    deleted_long_name deleted_name_;
    bool deleted_ = false;
    bool named_ = false;
};

// The 8.3 name of a short entry as text ("?" for the first character a
// deletion took), its case flags applied; the number of units written to
// `out`, which holds 13.
unsigned short_name_text(const uint8_t* entry, bool deleted, char16_t* out);
