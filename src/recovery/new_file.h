// Files written by way of a temporary name in their own folder, so that a
// file appears under its name only once it is complete: the export's new
// files and folders, which never replace what the folder holds, and files
// rewritten whole, such as a scan-result file.
#pragma once

#include <QDir>
#include <QString>

#include <functional>

// Writes the whole file at the path it is given; true when it is complete.
using file_writer = std::function<bool(const QString& path)>;

// Writes a new file into `folder` under `name` made safe, or "name (2)",
// "name (3)", ... when that is taken: nothing in the folder is replaced and a
// link planted there is never followed. The path the file got, or an empty
// text when it could not be written; nothing is left behind then.
QString write_new_file(const QDir& folder, const QString& name, const file_writer& write);

// The folder `name`, made safe, in `parent`: the one already there when it is
// a folder and not a link, else a new one under the first free name. Its
// path, or an empty text when none could be made.
QString make_folder(const QDir& parent, const QString& name);

// Writes `path` anew, replacing the file there only once the new content is
// complete: a failed write leaves the old file as it was.
bool replace_file(const QString& path, const file_writer& write);
