// The export thread: writes the ticked files into the destination folder,
// each in its folder of the results, then tells how many it wrote.
#pragma once

#include "recovery/recovery_base.h"
#include "recovery/file_ticks.h"
#include "recovery/recovery_thread.h"
#include "recovery/result_tree.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <vector>

class recovery_file_c : public recovery_thread_c {
    Q_OBJECT
public:
    using recovery_thread_c::recovery_thread_c;
    ~recovery_file_c() override;

    // Takes its own copy of the files and of the tree that lists them, so
    // that the page may rebuild its views meanwhile, and starts writing them
    // under `folder` with `engine`. False, starting nothing, while an export runs.
    bool start_export(const QDir& folder, const std::vector<chosen_file>& files, const result_tree& tree,
                      recovery_base_c& current_engine);

signals:
    // Emitted from the export thread once every file was tried, with the
    // number written (damaged ones included), of those that could not be, and
    // where the results list those written with zeros where the volume could
    // not be read; the page tells all three and offers to open the folder.
    void exported(const QString& path, int written, int failed, const QStringList& damaged);

protected:
    void run() override;

private:
    QDir destination;
    std::vector<chosen_file> files;
    result_tree tree;
    recovery_base_c* engine = nullptr;
};
