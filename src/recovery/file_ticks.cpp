/*
 * Tracks tick marks over the files a result tree lists, by each file's ordinal in the sorted,
 * deduplicated ids. The constructor builds two flat indexes: each folder's files in list_, and
 * each file's folders in where_. It also records per-folder file totals and the span of each
 * subtree. set_file and set_folder both go through set_ordinal, which keeps on_count_ current so
 * folder_state needs no scan.
 */
#include "recovery/file_ticks.h"

#include <algorithm>

file_ticks::file_ticks(const result_tree& tree)
{
    const std::vector<result_folder>& folders = tree.folders();
    const size_t count = folders.size();
    std::vector<std::vector<int64_t>> listed(count);
    for (size_t i = 0; i < count; ++i) {
        parent_.push_back(folders[i].parent);
        for (const recovery_item_s& row : tree.rows(i)) {
            listed[i].push_back(row.id);
            ids_.push_back(row.id);
        }
    }
    // A file listed in several folders gets one ordinal, so ticking it once ticks it wherever it
    // is shown.
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    on_.assign(ids_.size(), 0);

    std::vector<size_t> listings(ids_.size(), 0);
    list_start_.push_back(0);
    // For example, folders listing ordinals {0,2} and {2} give list_ 0,2,2 and list_start_ 0,2,3.
    for (const std::vector<int64_t>& ids : listed) {
        for (const int64_t id : ids) {
            const auto file = size_t(ordinal(id));
            list_.push_back(file);
            ++listings[file];
        }
        list_start_.push_back(list_.size());
    }
    where_start_.push_back(0);
    for (const size_t n : listings)
        where_start_.push_back(where_start_.back() + n);
    where_.resize(list_.size());
    // filled starts at each file's first slot in where_ and moves on as folders are written, so a
    // file listed in folders 1 and 3 gets 1, then 3.
    std::vector<size_t> filled(where_start_.begin(), where_start_.end() - 1);
    for (size_t f = 0; f < count; ++f)
        for (size_t at = list_start_[f]; at < list_start_[f + 1]; ++at)
            where_[filled[list_[at]]++] = int(f);

    // Folders come depth first: those below one follow it, and each comes
    // after its parent, so one pass from the end sums them up.
    below_.resize(count);
    end_.resize(count);
    for (size_t f = 0; f < count; ++f) {
        below_[f] = list_start_[f + 1] - list_start_[f];
        end_[f] = f + 1;
    }
    // Folder 0 is never folded into a parent; with folders 1 and 3 under 0 and folder 2 under 1,
    // end_[1] becomes 3 and end_[0] becomes 4.
    for (size_t f = count; f-- > 1;) {
        const auto up = size_t(parent_[f]);
        below_[up] += below_[f];
        end_[up] = std::max(end_[up], end_[f]);
    }
    on_count_.assign(count, 0);
}

int64_t file_ticks::ordinal(int64_t id) const
{
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    return at != ids_.end() && *at == id ? at - ids_.begin() : -1;
}

bool file_ticks::ticked(int64_t id) const
{
    const int64_t file = ordinal(id);
    return file >= 0 && on_[size_t(file)];
}

void file_ticks::set_file(int64_t id, bool on)
{
    const int64_t file = ordinal(id);
    if (file >= 0)
        set_ordinal(size_t(file), on);
}

void file_ticks::set_ordinal(size_t file, bool on)
{
    if (bool(on_[file]) == on)
        return;
    on_[file] = on;
    // Each listing adds to its folder and every ancestor until a negative parent; adding
    // size_t(-1) wraps and so subtracts one.
    for (size_t at = where_start_[file]; at < where_start_[file + 1]; ++at)
        for (int f = where_[at]; f >= 0; f = parent_[size_t(f)])
            on_count_[size_t(f)] += on ? 1 : size_t(-1);
}

void file_ticks::set_folder(size_t index, bool on)
{
    if (index >= end_.size())
        return;
    // Because folders come depth first, the range from index up to end_[index] is exactly its
    // subtree.
    for (size_t f = index; f < end_[index]; ++f)
        for (size_t at = list_start_[f]; at < list_start_[f + 1]; ++at)
            set_ordinal(list_[at], on);
}

Qt::CheckState file_ticks::folder_state(size_t index) const
{
    if (index >= on_count_.size() || on_count_[index] == 0)
        return Qt::Unchecked;
    return on_count_[index] == below_[index] ? Qt::Checked : Qt::PartiallyChecked;
}

std::vector<chosen_file> file_ticks::chosen(const result_tree& tree) const
{
    std::vector<chosen_file> files;
    std::vector<char> taken(ids_.size(), 0);
    for (size_t f = 0; f < parent_.size(); ++f) {
        const auto first = list_.begin() + ptrdiff_t(list_start_[f]),
                   last = list_.begin() + ptrdiff_t(list_start_[f + 1]);
        // A folder whose ticked files were all taken by earlier folders is skipped without reading
        // its rows.
        if (std::none_of(first, last, [&](size_t file) { return on_[file] && !taken[file]; }))
            continue;
        for (const recovery_item_s& row : tree.rows(f)) {
            const auto file = size_t(ordinal(row.id));
            if (on_[file] && !taken[file]) {
                taken[file] = 1;
                files.push_back({f, row});
            }
        }
    }
    return files;
}
