/*
 * Makes the results' folders under a top folder only when a file needs them, caching each made
 * path by index so that each folder is made once.
 */
#include "recovery/export_folders.h"

#include "recovery/new_file.h"

#include <QDir>

export_folders::export_folders(const result_tree& tree, const QString& top)
    : tree_(tree), made_(tree.folders().size())
{
    // Presetting index 0 to the top folder gives every upward walk a made folder to stop at.
    if (!made_.empty())
        made_[0] = top;
}

QString export_folders::folder(size_t index)
{
    if (index >= made_.size())
        return {};
    // Up to the nearest folder made already ("/" is), then down, making each.
    std::vector<size_t> to_make;
    size_t made = index;
    for (; made_[made].isEmpty(); made = size_t(tree_.folders()[made].parent))
        to_make.push_back(made);
    QString path = made_[made];
    for (auto next = to_make.crbegin(); next != to_make.crend(); ++next) {
        path = make_folder(QDir(path), tree_.folders()[*next].name);
        if (path.isEmpty())
            return {};
        // The path is recorded only after it is made, so a failure leaves this folder empty and a
        // later call tries again.
        made_[*next] = path;
    }
    return path;
}
