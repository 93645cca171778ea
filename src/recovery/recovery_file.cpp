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
    for (const recovery_item_s& item : items)
        if (export_item(kind, *engine, destination, item) < 0)
            ++failed;
    emit exported(destination.path(), int(items.size()) - failed, failed);
}
