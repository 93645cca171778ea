// A deleted file or folder as the engines keep it, for results made by hand.
#pragma once

#include "recovery/recovered_entry.h"

#include <cstdint>

inline recovered_entry kept_entry(int64_t key, int64_t parent, bool directory, const char16_t* name)
{
    recovered_entry e;
    e.key = key;
    e.parent = parent;
    e.directory = directory;
    e.file = !directory;
    e.deleted = true;
    e.name = QString::fromUtf16(name);
    return e;
}
