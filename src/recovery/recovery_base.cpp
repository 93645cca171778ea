/*
 * Default answers for engines that leave an operation unoverridden: no files, paths, tree, notes
 * or carving, and saving is always refused.
 */
#include "recovery/recovery_base.h"

int recovery_base_c::stop_code() const
{
    return stop_nothing;
}

int recovery_base_c::file_path(int64_t, std::wstring*) const
{
    return 0;
}

int recovery_base_c::write_item(const recovery_item_s& item, const QString& path)
{
    return recover_file(item.id, path);
}

int64_t recovery_base_c::files_found() const
{
    return 0;
}

int64_t recovery_base_c::unreadable_sectors() const
{
    return 0;
}

result_tree recovery_base_c::results(const carved_listing&) const
{
    return {};
}

entry_notes recovery_base_c::notes_of(int64_t)
{
    return {};
}

bool recovery_base_c::carves() const
{
    return false;
}

void recovery_base_c::set_scope(const deep_scope&) {}

int recovery_base_c::save_results(const QByteArray&) const
{
    return -1;
}

QString recovery_base_c::read_results(const QByteArray&)
{
    return QString();
}

// The abandon stop is set before blocking, so a running scan can end at its next check instead of
// holding the caller in wait().
void recovery_base_c::stop_and_wait()
{
    set_stop(stop_abandon);
    wait();
}
