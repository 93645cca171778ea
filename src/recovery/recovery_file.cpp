/*
 * Runs one export on its own thread: start_export copies the inputs and starts it, and run()
 * writes the files through the engine and emits the counts.
 */
#include "recovery/recovery_file.h"

#include "recovery/export_files.h"

recovery_file_c::~recovery_file_c()
{
    wait();
}

bool recovery_file_c::start_export(const QDir& folder, const std::vector<chosen_file>& chosen,
                                   const result_tree& results, recovery_base_c& current_engine)
{
    // Refusing while running keeps run() from reading members as they are replaced.
    if (isRunning())
        return false;
    destination = folder;
    files = chosen;
    tree = results;
    engine = &current_engine;
    start(QThread::InheritPriority);
    return true;
}

void recovery_file_c::run()
{
    const export_report report = export_files(*engine, tree, files, destination.path());
    QStringList damaged;
    for (const size_t i : report.damaged)
        damaged << listed_path(tree, files[i]);
    // Only failures are subtracted, so the written count includes damaged files.
    const auto failed = int(report.failed.size());
    emit exported(destination.path(), int(files.size()) - failed, failed, damaged);
}
