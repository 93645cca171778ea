// The folders of a scan's results recreated under a destination folder, so
// that each recovered file goes where the scan found it. Each folder is made
// when a file first goes into it, with a name that cannot leave its parent.
#pragma once

#include "recovery/result_tree.h"

#include <QString>

#include <vector>

class export_folders {
public:
    // `top` stands for "/" of the tree; it must exist.
    export_folders(const result_tree& tree, const QString& top);

    // The folder made for folder `index` of the tree, and for those above it
    // (see make_folder); an empty text when one of them could not be made.
    QString folder(size_t index);

private:
    const result_tree& tree_;
    std::vector<QString> made_; // by index; empty while not made
};
