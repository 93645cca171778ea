/*
 * Builds and walks the folder tree of a scan's kept entries, which are stored in a hash by key. An
 * engine adds a root if needed and then runs the link pass, which fills each parent's children
 * with pointers into the hash. It then runs the mark pass, which flags directories that have files
 * below them. After that, the path and child walks read the tree.
 */
#include "recovery/entry_tree.h"

#include <QSet>

#include <algorithm>
#include <vector>

void add_root(recovered_entries& entries, uint32_t attributes)
{
    // A root the scan kept itself is left as it is, attributes included.
    if (entries.by_key.contains(entries.root_key))
        return;
    recovered_entry root;
    root.key = entries.root_key;
    // The root being its own parent ends upward walks: entry_file_path stops at it, and
    // mark_entries finds it already marked on the next step.
    root.parent = entries.root_key;
    root.attributes = attributes;
    root.directory = true;
    entries.by_key.insert(root.key, root);
}

void link_entries(recovered_entries& entries)
{
    QList<int64_t> keys = entries.by_key.keys();
    // Sorting the keys makes each children list come out in ascending key order on every run.
    std::sort(keys.begin(), keys.end());
    for (const int64_t key : keys) {
        if (key == entries.root_key)
            continue;
        const auto it = entries.by_key.find(key);
        const auto parent = entries.by_key.find(it->parent);
        // An entry whose parent is not in the hash is linked nowhere, so no walk down from the
        // root reaches it.
        if (parent != entries.by_key.end())
            parent->children.append(&*it);
    }
}

void mark_entries(recovered_entries& entries)
{
    for (auto it = entries.by_key.begin(); it != entries.by_key.end(); ++it) {
        if (!it->file)
            continue;
        const recovered_entry* entry = &*it;
        for (;;) {
            const auto parent = entries.by_key.find(entry->parent);
            // Each directory is marked at most once, since any later walk stops on reaching it.
            if (parent == entries.by_key.end() || parent->has_files)
                break;
            parent->has_files = true;
            entry = &*parent;
        }
    }
}

int entry_file_path(const recovered_entries& entries, int64_t key, const QString& mount_path,
                    std::wstring* out)
{
    std::vector<const recovered_entry*> chain;
    QSet<const recovered_entry*> passed;
    for (;;) {
        const auto it = entries.by_key.constFind(key);
        // A missing key, or an entry seen before (a loop of parents), fails the walk before
        // anything is written to out.
        if (it == entries.by_key.cend() || passed.contains(&*it))
            return -1;
        chain.push_back(&*it);
        passed.insert(&*it);
        if (it->parent == entries.root_key)
            break;
        key = it->parent;
    }
    QString path = mount_path;
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        path.chop(1);
    for (auto e = chain.rbegin(); e != chain.rend(); ++e)
        path += u'\\' + (*e)->name;
    out->append(path.toStdWString());
    return 0;
}

const recovered_entry* root_entry(const recovered_entries& entries)
{
    const auto it = entries.by_key.constFind(entries.root_key);
    return it == entries.by_key.cend() ? nullptr : &*it;
}

bool shown_folder(const recovered_entry& entry)
{
    // A directory with no file anywhere below it stays out of the tree, even when it holds empty
    // subfolders.
    return entry.directory && entry.has_files && !entry.hidden;
}

bool shown_file(const recovered_entry& entry)
{
    return entry.file && !entry.hidden;
}

namespace {

template <class Shown>
QList<const recovered_entry*> shown_children(const recovered_entry& folder, Shown shown)
{
    QList<const recovered_entry*> children;
    // Walks the children lists from the link pass, so the result keeps ascending key order.
    for (const recovered_entry* child : folder.children)
        if (shown(*child))
            children.append(child);
    return children;
}

} // namespace

QList<const recovered_entry*> folder_children(const recovered_entry& folder)
{
    return shown_children(folder, shown_folder);
}

QList<const recovered_entry*> file_children(const recovered_entry& folder)
{
    return shown_children(folder, shown_file);
}
