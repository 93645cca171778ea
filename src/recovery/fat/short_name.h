// The 8.3 form a path segment is looked up by among short-name entries.
#pragma once

#include <cstdint>

// Flag byte after the 11 bytes of a parsed 8.3 name.
enum : uint8_t {
    name_lossy = 0x01, // the 8.3 form does not stand for the segment
    name_last = 0x02,  // no segment follows
};

// Writes the 8.3 form of `segment` to sfn[0..10] and its flag byte to sfn[11]:
// upper case, GBK bytes, the basis name of a long name without a numeric tail.
void make_short_name(const char16_t* segment, unsigned length, uint8_t* sfn);

// Whether a stored short name may begin with `byte`: not a space, a control
// byte, a lower-case letter, a character short names forbid, or 0xE5 (which
// is stored as 0x05).
bool may_begin_short_name(uint8_t byte);
