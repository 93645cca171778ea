// The files of a scan's results the user ticked, kept by entry (its key in
// the results), whichever folder is shown; and each folder's tick state, from
// the files anywhere below it.
#pragma once

#include "recovery/recovery_item.h"
#include "recovery/result_tree.h"

#include <Qt>

#include <cstdint>
#include <vector>

// A file to export, and the folder of the results that lists it.
struct chosen_file {
    size_t folder;
    recovery_item_s item;
};

class file_ticks {
public:
    file_ticks() = default;
    // Nothing ticked, over the files `tree` lists.
    explicit file_ticks(const result_tree& tree);

    bool knows(int64_t id) const { return ordinal(id) >= 0; }
    bool ticked(int64_t id) const;
    bool any() const { return !on_count_.empty() && on_count_[0] > 0; }
    // An id the results do not list changes nothing.
    void set_file(int64_t id, bool on);
    // Every file in folder `index` and in the folders below it.
    void set_folder(size_t index, bool on);
    // Checked when every file below the folder is ticked, partly when some are.
    Qt::CheckState folder_state(size_t index) const;
    // The ticked files in the tree's order, each once, with the first folder
    // that lists it.
    std::vector<chosen_file> chosen(const result_tree& tree) const;

private:
    int64_t ordinal(int64_t id) const;
    void set_ordinal(size_t file, bool on);

    std::vector<int> parent_;         // by folder
    std::vector<int64_t> ids_;        // sorted; a file's place here is its ordinal
    std::vector<char> on_;            // by ordinal
    std::vector<size_t> list_start_;  // by folder, + 1: its files in list_
    std::vector<size_t> list_;        // ordinals, folder by folder
    std::vector<size_t> where_start_; // by ordinal, + 1: the folders listing it in where_
    std::vector<int> where_;
    std::vector<size_t> below_;    // by folder: files listed in it and in the folders below
    std::vector<size_t> on_count_; // of those, the ticked ones
    std::vector<size_t> end_;      // by folder: the first folder after those below it
};
