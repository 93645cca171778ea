/*
 * Measures a name field up to its first zero, never past `most`.
 */
#include "recovery/recovered_entry.h"

QString entry_name(const char16_t* name, size_t most)
{
    size_t length = 0;
    while (length < most && name[length] != 0)
        ++length;
    return QString::fromUtf16(name, qsizetype(length));
}
