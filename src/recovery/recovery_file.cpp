#include "recovery/recovery_file.h"

#include "recovery/export_item.h"

recovery_file_c::~recovery_file_c()
{
    wait();
}

bool recovery_file_c::start_export(const QDir& folder, const std::vector<recovery_item_s>& rows,
                                   engine_kind kind_of_engine, recovery_base_c& current_engine)
{
    if (isRunning())
        return false;
    destination = folder;
    items.clear();
    for (const recovery_item_s& row : rows)
        if (row.checked)
            items.push_back(row);
    kind = kind_of_engine;
    engine = &current_engine;
    start(QThread::InheritPriority);
    return true;
}

void recovery_file_c::run()
{
    // A row that cannot be written is counted; the others still go.
    int failed = 0;
    QStringList damaged;
    for (const recovery_item_s& item : items) {
        const int result = export_item(kind, *engine, destination, item);
        if (result < 0)
            ++failed;
        else if (result == recovered_damaged)
            damaged << item.name;
    }
    emit exported(destination.path(), int(items.size()) - failed, failed, damaged);
}
