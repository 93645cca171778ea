// Writes one row of the file table into a folder with the engine that found
// it: the export of checked rows and the preview both come here.
#pragma once

#include "recovery/recovery_base.h"
#include "recovery/recovery_item.h"

#include <QDir>
#include <QString>

// Writes `item` into `folder` under its name made safe, or "name (2)", ...
// when that is taken (see write_new_file): nothing there is replaced. A
// recover_result when the file was written, with the path written in
// `written` when given; -1, leaving nothing behind, when the file could not
// be written. The engine writes the row (see write_item). The file gets the
// entry's modification and access times where the scan knows them.
int export_item(recovery_base_c& engine, const QDir& folder, const recovery_item_s& item,
                QString* written = nullptr);
