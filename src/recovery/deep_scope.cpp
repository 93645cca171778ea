/*
 * Helpers for deep scans: the types the carving library knows, a volume's free stretches, and the
 * name the library opens a volume by.
 */
#include "recovery/deep_scope.h"

#include "platform/free_space.h"

std::vector<std::string> deep_scan_types()
{
    return libcarve::known_types();
}

bool free_space_of(const volume_item_s& volume, std::vector<platform::byte_run>& runs)
{
    return platform::volume_free_runs(carving_device(volume).toLocal8Bit().constData(), runs);
}

QString carving_device(const volume_item_s& volume)
{
    QString path = volume.volume_name;
    // A volume GUID path ending in a backslash loses just that one character.
    if (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}
