/*
 * Adds one path part: "." becomes "_", ".." becomes "__", an empty name "_", and each control
 * character, slash or backslash "_".
 */
#include "recovery/names/origin_path.h"

namespace names {

void append_name(std::u16string& path, std::u16string_view name)
{
    path.push_back(u'/');
    if (name.empty() || name == u"." || name == u"..") {
        path.append(name.size() + (name.empty() ? 1 : 0), u'_');
        return;
    }
    for (const char16_t unit : name)
        path.push_back(unit < 0x20 || unit == u'/' || unit == u'\\' ? u'_' : unit);
}

} // namespace names
