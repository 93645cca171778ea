#include "libcarve/file_reports.h"

#include <algorithm>

namespace libcarve {

void file_reports::take(uint64_t offset, const found_file& file)
{
    if (offset < covered_end_ || file.size == 0)
        return;
    if (offset < claimed_end_) {
        // Inside a claimed extent only what its own structure proves is a
        // file; anything else is taken for the claimed file's content.
        if (file.proof != size_proof::proven)
            return;
        release_held(offset);
    } else {
        release_held(UINT64_MAX);
    }
    if (file.proof == size_proof::claimed) {
        held_ = held_file{offset, file};
        covered_end_ = offset + 1;
        claimed_end_ = offset + file.size;
    } else {
        report(offset, file);
        covered_end_ = offset + file.size;
    }
}

void file_reports::release_held(uint64_t end)
{
    if (!held_)
        return;
    found_file file = held_->file;
    file.size = std::min(file.size, end - held_->offset);
    report(held_->offset, file);
    held_.reset();
}

void file_reports::report(uint64_t offset, const found_file& file) const
{
    if (control_.callback)
        control_.callback(control_.user, file.extension, int64_t(offset), int64_t(file.size));
}

} // namespace libcarve
