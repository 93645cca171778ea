/*
 * Decodes a run list into data_runs from first_vcn on, adding each entry's delta to a running LCN.
 * It returns true only at a zero terminator, and false on a malformed or out-of-bounds entry or
 * when the bytes end first.
 */
#include "run_list.h"

#include "platform/fs/ntfs_record.h"

#include <optional>

namespace ntscan {

bool decode_run_list(std::span<const uint8_t> bytes, uint64_t first_vcn, uint64_t total_clusters,
                     std::vector<data_run>& runs)
{
    uint64_t vcn = first_vcn;
    int64_t lcn = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == 0) return true;
        const std::optional<platform::ntfs_run> entry = platform::read_ntfs_run(bytes.subspan(i));
        if (!entry) return false;
        i += entry->size;
        const uint64_t length = entry->clusters;
        if (length == 0 || length > vcn_limit || vcn > vcn_limit - length) return false;
        data_run run{vcn, sparse_run, length};
        if (!entry->sparse) {
            const int64_t delta = entry->delta;
            if (delta < -int64_t(vcn_limit) || delta > int64_t(vcn_limit)) return false;
            lcn += delta;
            // Each run must lie wholly in the volume. For example, LCN 100 with length 50 passes
            // with 150 total clusters but fails with 149.
            if (lcn < 0 || uint64_t(lcn) > total_clusters || length > total_clusters - uint64_t(lcn)) return false;
            run.lcn = lcn;
        }
        runs.push_back(run);
        vcn += length;
    }
    return false;
}

} // namespace ntscan
