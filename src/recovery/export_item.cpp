#include "recovery/export_item.h"

#include "recovery/new_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The file gets the times the scan knows for its entry; those it does not
// know stay those of the export. A file whose times cannot be set is still
// written whole.
void set_entry_times(const QString& path, const recovery_item_s& item)
{
    auto time_of = [](int64_t seconds) { return seconds != 0 ? timespec{seconds, 0} : timespec{0, UTIME_OMIT}; };
    const timespec times[2] = {time_of(item.accessed), time_of(item.date1)};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

int export_item(recovery_base_c& engine, const QDir& folder, const recovery_item_s& item, QString* written)
{
    int result = -1;
    const QString path = write_new_file(folder, item.name, [&](const QString& temporary) {
        result = engine.write_item(item, temporary);
        if (result >= 0)
            set_entry_times(temporary, item);
        return result >= 0;
    });
    if (path.isEmpty())
        return -1;
    if (written)
        *written = path;
    return result;
}
