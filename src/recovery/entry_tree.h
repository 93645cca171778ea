// The kept entries of a scan, the passes every engine runs over them, and the
// walks the recovery page and the command line make over their tree.
#pragma once

#include "recovery/recovered_entry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <string>

struct recovered_entries {
    QHash<int64_t, recovered_entry> by_key;
    int64_t root_key = 0; // the folder tree's top; its own parent
};

// Keeps an empty directory at the root key, its own parent, where the scan
// kept none; `attributes` are the engine's own bits of a directory.
void add_root(recovered_entries& entries, uint32_t attributes);

// Link pass: appends each entry but the root to its parent's children, in key
// order (the hash's own order changes from run to run). Pointers go into the
// hash's own storage, so nothing may be inserted or removed afterwards.
void link_entries(recovered_entries& entries);

// Mark pass: sets has_files on every directory above a file. A walk stops at a
// directory already marked, which also ends it on a cycle of parents.
void mark_entries(recovered_entries& entries);

// Appends to `out` where the entry lives on the mounted volume: the mount path
// without one trailing separator, then "\" and each name from the top level
// (a child of the root) down to the entry. -1, leaving `out` alone, when an
// entry on the way up is missing or the walk comes back to one it has passed.
int entry_file_path(const recovered_entries& entries, int64_t key, const QString& mount_path,
                    std::wstring* out);

// The entry at the top of the folder tree, or null when the scan left none.
const recovered_entry* root_entry(const recovered_entries& entries);

// Whether the tree shows the entry as a folder: a directory with files below it.
bool shown_folder(const recovered_entry& entry);
// Whether a folder's file list shows the entry.
bool shown_file(const recovered_entry& entry);

// The children of a folder that the tree shows as folders, in list order.
QList<const recovered_entry*> folder_children(const recovered_entry& folder);
// The children of a folder that its file list shows, in list order.
QList<const recovered_entry*> file_children(const recovered_entry& folder);
