// Writes chosen files of a scan's results under a destination folder, each
// in the folder of the results that lists it (recreated there), as both the
// recovery page and the command line recover them.
#pragma once

#include "recovery/file_ticks.h"
#include "recovery/recovery_base.h"
#include "recovery/result_tree.h"

#include <QString>

#include <functional>
#include <vector>

// How an export went: the files, by their place in the list given, that
// could not be written, and those written with zeros where the volume could
// not be read.
struct export_report {
    std::vector<size_t> failed;
    std::vector<size_t> damaged;
};

// Called before each file with its place in the list.
using export_step = std::function<void(size_t)>;

// `to` stands for "/" of `tree` and must exist; `flat` puts every file in it.
export_report export_files(recovery_base_c& engine, const result_tree& tree,
                           const std::vector<chosen_file>& files, const QString& to, bool flat = false,
                           const export_step& step = {});

// Where the results list the file: "/Documents/#etter.txt".
QString listed_path(const result_tree& tree, const chosen_file& file);
