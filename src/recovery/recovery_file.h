// The export thread: writes the checked rows of the file table into the
// destination folder, then tells how many it wrote.
#pragma once

#include "recovery/engine_kind.h"
#include "recovery/recovery_base.h"
#include "recovery/recovery_item.h"
#include "recovery/recovery_thread.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <vector>

class recovery_file_c : public recovery_thread_c {
    Q_OBJECT
public:
    using recovery_thread_c::recovery_thread_c;
    ~recovery_file_c() override;

    // Takes its own copy of the checked rows, so that the page may rebuild its
    // table meanwhile, and starts writing them into `folder` with `engine`.
    // False, starting nothing, while an export runs.
    bool start_export(const QDir& folder, const std::vector<recovery_item_s>& rows,
                      engine_kind kind_of_engine, recovery_base_c& current_engine);

signals:
    // Emitted from the export thread once every row was tried, with the
    // number of rows written (damaged ones included), of those that could not
    // be, and the names of those written with zeros where the volume could not
    // be read; the page tells all three and offers to open the folder.
    void exported(const QString& path, int written, int failed, const QStringList& damaged);

protected:
    void run() override;

private:
    QDir destination;
    std::vector<recovery_item_s> items;
    engine_kind kind = engine_none;
    recovery_base_c* engine = nullptr;
};
