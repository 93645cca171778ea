// Where the program's own files (the language file, the help page) are read
// from: the current folder first, as the program has always done, then the
// running program's own folder (a build tree, a copied folder, started by its
// path from anywhere), then the data folder it was installed with.
#pragma once

#include <QString>

// The installed data folder beside the running program's own folder
// ("<prefix>/bin/../share/zorvane"); empty when there is none, as in a build tree.
QString installed_data_folder();

// The running program's own folder; empty when it cannot be told.
QString program_folder();

// `name` (relative) when the current folder holds it; else its path in the
// program's folder or the installed data folder, the first that holds it;
// else `name`.
QString program_file(const QString& name);
